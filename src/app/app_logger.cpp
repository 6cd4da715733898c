#include "app/app_logger.hpp"

namespace ambro::app {

const kesto_runtime::log::Logger& logger()
{
    static const kesto_runtime::log::Logger instance("ambro::app");
    return instance;
}

} // namespace ambro::app
