/*
 * Checks that Cell and RefCell are visited as the value they hold, and that a RefCell refuses a
 * visit while it is borrowed. A borrow lasts as long as the object that try_borrow or
 * try_borrow_mut returned, so the scopes in the tests decide what is held at each check.
 */
#include "torvu-core/visitor/cell.hpp"

#include <gtest/gtest.h>

#include <glm/vec2.hpp>

#include "torvu-core/visitor/visit_containers.hpp"
#include "visitor/visitor_test_support.hpp"

namespace torvu {
namespace visitor_cell_test {

using visitor_support::error_text;
using visitor_support::read_text;
using visitor_support::reread;

TEST(CellTest, SavesExactlyAsItsContent) {
  Visitor writer;
  Cell<glm::vec2> cell(glm::vec2(1, 2));
  ASSERT_TRUE(torvu::visit("Offset", cell, writer));
  EXPECT_EQ(writer.save_ascii_to_string(), "QXTN:0;\n__ROOT__[Offset<vec2f32:1; 2>]{}\n");
  Visitor reader = reread(writer);
  Cell<glm::vec2> read;
  ASSERT_TRUE(torvu::visit("Offset", read, reader));
  EXPECT_EQ(read.get(), glm::vec2(1, 2));
  Cell<glm::vec2> untouched(glm::vec2(5, 5));
  EXPECT_FALSE(torvu::visit("Missing", untouched, reader));
  EXPECT_EQ(untouched.get(), glm::vec2(5, 5));
}

// The borrow state belongs to the cell object and not to its value, so copying and assigning carry
// over the 7 alone.
TEST(RefCellTest, CopiesOfABorrowedCellStartUnborrowed) {
  RefCell<u32> cell(7);
  auto shared = cell.try_borrow();
  RefCell<u32> copy = cell;
  EXPECT_TRUE(cell.is_borrowed());
  EXPECT_FALSE(copy.is_borrowed());
  ASSERT_TRUE(copy.try_borrow_mut());
  RefCell<u32> assigned;
  {
    auto exclusive = cell.try_borrow_mut();  // refused: `shared` is still held
    EXPECT_FALSE(exclusive);
  }
  assigned = cell;
  EXPECT_FALSE(assigned.is_borrowed());
  EXPECT_EQ(**assigned.try_borrow(), 7u);
}

TEST(RefCellTest, BorrowedCellsAreRefusedAndTheVisitGivesItsBorrowBack) {
  RefCell<std::vector<u32>> cell(std::vector<u32>{1, 2});
  Visitor writer;
  {
    auto shared = cell.try_borrow();
    ASSERT_TRUE(shared);
    EXPECT_FALSE(cell.try_borrow_mut());
    // Even a shared borrow blocks writing out, with the same error as an exclusive one.
    EXPECT_EQ(error_text(torvu::visit("Dims", cell, writer)), "ref cell already mutable borrowed");
  }
  {
    auto exclusive = cell.try_borrow_mut();
    ASSERT_TRUE(exclusive);
    EXPECT_FALSE(cell.try_borrow());
    EXPECT_EQ(error_text(torvu::visit("Dims", cell, writer)), "ref cell already mutable borrowed");
  }
  // A refused visit must not leave a "Dims" node behind in the tree.
  EXPECT_TRUE(writer.current_node().children.empty());

  ASSERT_TRUE(torvu::visit("Dims", cell, writer));
  EXPECT_FALSE(cell.is_borrowed());
  EXPECT_EQ(writer.save_ascii_to_string(), "QXTN:0;\n__ROOT__[]\n{\n\tDims[Length<u32:2>Item0<u32:1>Item1<u32:2>]{}\n}\n");

  // Length promises three items and none follow, so the visit fails on the content, and the cell
  // must come out unborrowed on this path too.
  Visitor reader = read_text("QXTN:0;\n__ROOT__[]{Dims[Length<u32:3>]{}}");
  EXPECT_FALSE(torvu::visit("Dims", cell, reader));
  EXPECT_FALSE(cell.is_borrowed());
}

}  // namespace visitor_cell_test
}  // namespace torvu
