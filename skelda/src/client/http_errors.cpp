/*
 * Both converters keep only the source's text: transport failures become Http errors, JSON
 * failures become InvalidData extraction errors.
 */
#include "client/http_errors.hpp"

namespace skelda::client {

error::Error from_http_error(const kesto_net::http::HttpError& error)
{
    return error::Error{error::Error::Http{error.text()}};
}

error::Error from_json_error(const json::Error& error)
{
    return error::extraction(error::ExtractionError::InvalidData{error.text()});
}

} // namespace skelda::client
