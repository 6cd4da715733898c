#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace skelda {

// The service's client profiles this package imitates, in their fixed value order.
enum class ClientType : std::uint8_t { Desktop, DesktopMusic, Mobile, Tv, Android, Ios };

// The profiles whose client version is discovered from the service's own pages.
inline constexpr std::array<ClientType, 4> web_client_types{ClientType::Desktop, ClientType::DesktopMusic,
                                                            ClientType::Mobile, ClientType::Tv};

// "Desktop", "DesktopMusic", ...: the names logs print.
std::string_view client_type_name(ClientType type);
// "desktop", "desktop_music", ...: the keys of the cache record.
std::string_view client_type_key(ClientType type);

} // namespace skelda
