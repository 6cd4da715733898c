#pragma once

// The action resource tree built from the model on every request, the bindings that tie controls
// to its actions, and the encoders of the two text-input actions.

#include "actions/action.hpp"
#include "actions/device_sync.hpp"
#include "library/model.hpp"

#include "kesto_actions/binding.hpp"
#include "kesto_actions/resource.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ambro {

inline constexpr std::size_t resource_collection_limit = 100;
inline constexpr std::size_t resource_comment_limit = 50;
inline constexpr std::size_t label_limit = 160;

// At most 160 characters, control characters as spaces, "…" when cut.
std::string sanitize_label(std::string_view text);

// "{video id}#{16 hex digits}": the key the resource tree gives a comment.
std::string comment_resource_key(std::string_view video_id, const Comment& comment);

kesto_actions::ActionSpec action_spec_for(std::string name, std::string label, const AmbroAction& action);
std::optional<kesto_actions::ActionSpec> operation_spec_for(std::string name, std::string label,
                                                            const AmbroOperation& operation);
kesto_actions::ActionSpec pair_action_spec();

std::optional<kesto_actions::Resource> video_resource(const LibraryProjection& library, const FetchedData& fetched,
                                                      std::string_view video_id, bool with_comments);
kesto_actions::Resource navigation_resource();
kesto_actions::Resource device_sync_resources(const SyncStatus& status);
std::vector<kesto_actions::Resource> build_action_tree(const AmbroModel& model);
std::vector<kesto_actions::Resource> collect_action_resources(const AmbroModel& model, const SyncStatus& status);

std::optional<kesto_actions::ActionBinding> queue_binding(const LibraryProjection& library, const FetchedData& fetched,
                                                          std::string_view video_id);
std::optional<kesto_actions::ActionBinding> toggle_sidebar_binding();
std::optional<kesto_actions::ActionBinding> navigation_binding(const ViewRoute& route);

std::expected<kesto_actions::EncodedAction, std::string> encode_comment_reply(std::string_view comment_key,
                                                                              const kesto_actions::ActionArgs& args);
std::expected<kesto_actions::EncodedAction, std::string> encode_pair_operation(const kesto_actions::ActionArgs& args);

std::expected<kesto_actions::ControlInvocation, std::string>
build_control_invocation(const kesto_actions::ActionSpec& spec, const std::string& resource_id,
                         const kesto_actions::ActionArgs& args);

} // namespace ambro
