#pragma once

#include <string>

namespace automerge {

enum class ErrorCode {
    NotAutomerge,      // no chunk magic: the bytes are no Automerge data at all
    Truncated,         // the data ends inside a field
    Malformed,         // a field is out of range or inconsistent
    ChecksumMismatch,  // a chunk's checksum does not match its contents
    HeadsMismatch,     // a document's stored heads differ from its rebuilt changes
    Unsupported,       // lists, text, counters, marks or unknown value types
    TooLarge,          // the caller's size cap was reached
    MissingDependency, // a change depends on a change the document does not have
    InvalidObject,     // no such object in the document
    TransactionClosed, // the transaction is already closed, or still open where it must not be
    ReadInPart,        // the document was loaded with chunks left out: a change would be saved without them
};

struct Error {
    ErrorCode code = ErrorCode::Malformed;
    std::string message; // display text

    bool operator==(const Error&) const = default;
};

} // namespace automerge
