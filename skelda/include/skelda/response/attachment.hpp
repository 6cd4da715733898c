/*
 * Decodes the icon attached to a piece of text from a deep nest of JSON objects. Each level is a
 * struct with its own json_decode, which fills its out parameter and reports through the returned
 * status. AttachmentRun is the outermost level, and its sources() spares callers the walk down to
 * the list of images.
 */
#pragma once

#include "json/decode.hpp"
#include "json/lists.hpp"

#include <cstdint>

namespace skelda::response {

enum class IconName : std::uint8_t { CheckCircleFilled, AudioBadge };

struct ClientResource {
    // The default is a real icon and not a mark for unset, so read this only after decoding has
    // succeeded; a fresh ClientResource already looks like a filled check circle.
    IconName image_name = IconName::CheckCircleFilled;

    friend bool operator==(const ClientResource&, const ClientResource&) = default;
    static json::Status json_decode(const json::Value& value, ClientResource& out);
};

struct AttachmentRunElementImageSource {
    ClientResource client_resource;

    friend bool operator==(const AttachmentRunElementImageSource&, const AttachmentRunElementImageSource&) = default;
    static json::Status json_decode(const json::Value& value, AttachmentRunElementImageSource& out);
};

struct AttachmentRunElementImage {
    // Can be empty, so check before taking the first source.
    json::SilentSkippingList<AttachmentRunElementImageSource> sources;

    friend bool operator==(const AttachmentRunElementImage&, const AttachmentRunElementImage&) = default;
    static json::Status json_decode(const json::Value& value, AttachmentRunElementImage& out);
};

struct AttachmentRunElementImageType {
    AttachmentRunElementImage image;

    friend bool operator==(const AttachmentRunElementImageType&, const AttachmentRunElementImageType&) = default;
    static json::Status json_decode(const json::Value& value, AttachmentRunElementImageType& out);
};

struct AttachmentRunElementType {
    AttachmentRunElementImageType image_type;

    friend bool operator==(const AttachmentRunElementType&, const AttachmentRunElementType&) = default;
    static json::Status json_decode(const json::Value& value, AttachmentRunElementType& out);
};

struct AttachmentRunElement {
    AttachmentRunElementType type;

    friend bool operator==(const AttachmentRunElement&, const AttachmentRunElement&) = default;
    static json::Status json_decode(const json::Value& value, AttachmentRunElement& out);
};

// An icon shown with an attributed text, reached through the service's chain of one-key nodes.
struct AttachmentRun {
    AttachmentRunElement element;

    // Returns a reference into this run, with no copy: it dangles once the run is destroyed, so do
    // not keep the result of a call on a temporary. With at least one source present,
    // sources().front().client_resource.image_name is the first icon.
    const std::vector<AttachmentRunElementImageSource>& sources() const
    {
        return element.type.image_type.image.sources.items;
    }

    friend bool operator==(const AttachmentRun&, const AttachmentRun&) = default;
    static json::Status json_decode(const json::Value& value, AttachmentRun& out);
};

} // namespace skelda::response
