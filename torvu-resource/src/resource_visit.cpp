// Resource references inside object-tree files. A reference is region <name> holding "Uuid";
// an embedded resource adds its shared header, "Embedded" { Id, ArcData { TypeUuid, Data } },
// written once per file, or "Default" = true when it has no data to write.
#include <fmt/format.h>

#include "torvu-core/log.hpp"
#include "torvu-core/panic.hpp"
#include "torvu-core/visitor/visitor_node.hpp"
#include "torvu-resource/manager.hpp"
#include "torvu-resource/untyped_resource.hpp"

namespace torvu {
namespace resource_visit_detail {

constexpr std::string_view kHeaderTypeName = "torvu_resource::untyped::ResourceHeader";

const void* header_type_key() { return visitor_detail::type_key<untyped_detail::HeaderCell>(); }

bool has_child_region(const Visitor& visitor, std::string_view name) {
  const VisitorNode& node = visitor.current_node();
  for (const VisitorNodeHandle child : node.children) {
    if (visitor.node(child).name == name) return true;
  }
  return false;
}

// The shared header of an embedded resource: its content only on its first appearance.
VisitResult write_shared_header(const std::shared_ptr<untyped_detail::HeaderCell>& cell, Visitor& visitor) {
  auto region = visitor.enter_region("Embedded");
  if (!region) return std::unexpected(std::move(region).error());
  u64 id = visitor.find_shared_id(cell.get());
  const bool is_new = id == 0;
  if (is_new) {
    id = visitor.issue_shared_id();
    visitor.record_shared(id, cell, header_type_key(), std::string(kHeaderTypeName));
  }
  TORVU_VISIT_TRY(torvu::visit("Id", id, visitor));
  if (!is_new) return {};
  // The data is copied out and written with the header unlocked: data that holds embedded
  // resources of its own locks their headers while it writes itself, and two header locks are
  // never held at once.
  std::unique_ptr<ResourceData> copy;
  {
    auto header = safe_lock(cell->mutex);
    if (const ResourceState::Ok* ok = cell->header.state.as_ok()) copy = ok->data.get().try_clone_box();
    // Data that cannot copy itself (and state that changed meanwhile) is written as it stands.
    if (!copy) return cell->header.visit("ArcData", visitor);
  }
  auto content = visitor.enter_region("ArcData");
  if (!content) return std::unexpected(std::move(content).error());
  Uuid type_uuid = copy->type_uuid();
  TORVU_VISIT_TRY(torvu::visit("TypeUuid", type_uuid, visitor));
  return copy->visit("Data", visitor);
}

// Reads the shared header; a header read before in this file is shared, not read again.
std::expected<std::shared_ptr<untyped_detail::HeaderCell>, VisitError> read_shared_header(Visitor& visitor) {
  auto region = visitor.enter_region("Embedded");
  if (!region) return std::unexpected(std::move(region).error());
  u64 id = 0;
  TORVU_VISIT_TRY(torvu::visit("Id", id, visitor));
  if (id == 0) return std::unexpected(VisitError::unexpected_rc_null_index());
  if (const Visitor::SharedRecord* record = visitor.find_shared(id)) {
    if (record->type_key != header_type_key()) {
      const std::string* actual = visitor.shared_type_name(id);
      return std::unexpected(VisitError::type_mismatch(kHeaderTypeName, actual ? *actual : std::string("MISSING")));
    }
    return std::static_pointer_cast<untyped_detail::HeaderCell>(record->object);
  }
  // Not yet known to anyone but this visitor, so it is read without its lock.
  auto cell = std::make_shared<untyped_detail::HeaderCell>(ResourceHeader());
  visitor.record_shared(id, cell, header_type_key(), std::string(kHeaderTypeName));
  if (auto read = cell->header.visit("ArcData", visitor); !read) {
    visitor.forget_shared(id);
    return std::unexpected(std::move(read).error());
  }
  return cell;
}

}  // namespace resource_visit_detail

VisitResult ResourceHeader::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());

  if (!visitor.is_reading()) {
    if (kind == ResourceKind::External) return std::unexpected(VisitError::user("Writing an external resource"));
    ResourceState::Ok* ok = state.as_ok();
    if (ok == nullptr) return std::unexpected(VisitError::user("Writing an embedded resource that is not ok."));
    Uuid type_uuid = ok->data.get().type_uuid();
    TORVU_VISIT_TRY(torvu::visit("TypeUuid", type_uuid, visitor));
    return ok->data.get().visit("Data", visitor);
  }

  kind = ResourceKind::Embedded;
  Uuid type_uuid;
  TORVU_VISIT_TRY(torvu::visit("TypeUuid", type_uuid, visitor));
  const std::shared_ptr<ResourceManager> manager = visitor.blackboard().get<ResourceManager>();
  if (!manager) panic("Resource data constructor container must be provided when serializing resources!");
  std::unique_ptr<ResourceData> data = manager->state()->constructors_container.try_create(type_uuid);
  if (!data) {
    return std::unexpected(
        VisitError::user(fmt::format("There's no constructor registered for type {}!", type_uuid.to_string())));
  }
  TORVU_VISIT_TRY(data->visit("Data", visitor));
  state = ResourceState::ok(std::move(data));
  return {};
}

VisitResult UntypedResource::visit_with_type_uuid(std::string_view name, std::optional<Uuid> expected,
                                                  Visitor& visitor) {
  using namespace resource_visit_detail;
  {
    auto region = visitor.enter_region(name);
    if (!region) return std::unexpected(std::move(region).error());

    if (!visitor.is_reading()) {
      Uuid uuid = resource_uuid();
      TORVU_VISIT_TRY(torvu::visit("Uuid", uuid, visitor));
      ResourceKind header_kind;
      bool loaded;
      {
        auto header = lock();
        header_kind = header->kind;
        loaded = header->state.is_ok();
      }
      if (header_kind == ResourceKind::External) return {};
      if (loaded) return write_shared_header(cell_, visitor);
      bool is_default = true;
      return torvu::visit("Default", is_default, visitor);
    }

    Uuid uuid;
    TORVU_VISIT_TRY(torvu::visit("Uuid", uuid, visitor));
    bool is_default = false;
    (void)torvu::visit("Default", is_default, visitor);  // absent in most references
    if (is_default) {
      *this = UntypedResource();
      set_resource_uuid(uuid);
    } else if (has_child_region(visitor, "Embedded")) {
      auto cell = read_shared_header(visitor);
      if (!cell) return std::unexpected(std::move(cell).error());
      cell_ = std::move(*cell);
      std::optional<Uuid> actual;
      {
        auto header = lock();
        header->uuid = uuid;
        if (const ResourceState::Ok* ok = header->state.as_ok()) actual = ok->data.get().type_uuid();
      }
      if (expected && actual && *actual != *expected) {
        return std::unexpected(VisitError::user(fmt::format(
            "Unable to deserialize untyped resource into its typed version, because types do not match! Untyped "
            "resource has {} type, but the required type is {}.",
            actual->to_string(), expected->to_string())));
      }
    } else {
      *this = UntypedResource::new_unloaded(uuid, ResourceKind::External);
    }
  }

  const std::shared_ptr<ResourceManager> manager = visitor.blackboard().get<ResourceManager>();
  if (!manager) panic("Resource manager must be available when deserializing resources!");
  manager->request_resource(*this);
  return {};
}

VisitResult UntypedResource::visit(std::string_view name, Visitor& visitor) {
  auto result = visit_with_type_uuid(name, std::nullopt, visitor);
  if (!result) {
    const std::string text = result.error().to_string();
    Log::err(fmt::format("Resource error for untyped resource: {}", text));
    // A fresh header: the handle held before the read may be shared with others.
    *this = UntypedResource();
    commit_error({}, text);
  }
  return result;
}

}  // namespace torvu
