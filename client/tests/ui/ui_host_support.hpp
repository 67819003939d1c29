#pragma once

// The toolkit's side of the UI host tests, in its own unit: the host's header names the engine's
// input types, which the toolkit's headers name alike.
#include <memory>
#include <set>
#include <string>

namespace torvu {
class UserInterface;
class UiNode;
class ResourceManager;
template <class N, class G>
class GraphNodeConstructorContainer;
}  // namespace torvu

namespace varlen::client::test {

using HostWidgetConstructors = torvu::GraphNodeConstructorContainer<torvu::UiNode, torvu::UserInterface>;

// The type UUIDs a registry holds, as text.
std::set<std::string> registry_uuids(HostWidgetConstructors& registry);
// A registry without entries.
std::shared_ptr<HostWidgetConstructors> empty_registry();
// Those of a registry made by the toolkit on its own.
std::set<std::string> toolkit_registry_uuids();
// A resource manager that knows the UI's resource types and loaders (the registry `constructors`).
torvu::ResourceManager ui_resource_manager(std::shared_ptr<HostWidgetConstructors> constructors);
// Builds a small interface into `ui`: a stack of a tab control (a numeric field and a text box
// behind text headers), a button and a check box.
void build_sample_interface(torvu::UserInterface& ui);
// Every node below the root, one summary a line; the saved text form.
std::string summary_dump(const torvu::UserInterface& ui);
std::string saved_text(torvu::UserInterface& ui);
std::string saved_binary(torvu::UserInterface& ui);

}  // namespace varlen::client::test
