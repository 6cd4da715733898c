#pragma once

// The library projection's one writer: the shared document read into the model's library piece.

#include "library/model.hpp"
#include "stores/library_document.hpp"

namespace ambro::app {

// Handed to the parts that change the shared document, so each shows the document's answer at
// once; none of them holds the library itself.
class LibraryProjector {
public:
    LibraryProjector(LibraryProjection& library, const FetchedData& fetched) : library_(library), fetched_(fetched) {}

    // Whether the library changed.
    bool read(const automerge::Document& document)
    {
        return hydrate_from_library_document(library_, fetched_, document);
    }

private:
    LibraryProjection& library_;
    const FetchedData& fetched_;
};

} // namespace ambro::app
