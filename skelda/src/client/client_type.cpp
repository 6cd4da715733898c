#include "skelda/client/client_type.hpp"

namespace skelda {

std::string_view client_type_name(ClientType type)
{
    switch (type) {
    case ClientType::Desktop: return "Desktop";
    case ClientType::DesktopMusic: return "DesktopMusic";
    case ClientType::Mobile: return "Mobile";
    case ClientType::Tv: return "Tv";
    case ClientType::Android: return "Android";
    case ClientType::Ios: return "Ios";
    }
    return "Unknown";
}

std::string_view client_type_key(ClientType type)
{
    switch (type) {
    case ClientType::Desktop: return "desktop";
    case ClientType::DesktopMusic: return "desktop_music";
    case ClientType::Mobile: return "mobile";
    case ClientType::Tv: return "tv";
    case ClientType::Android: return "android";
    case ClientType::Ios: return "ios";
    }
    return "unknown";
}

} // namespace skelda
