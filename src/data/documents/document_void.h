#pragma once

#include "domain/documents/document_void.h"

namespace velora {

namespace db {
class Row;
}

namespace document_void {

// The void stamp of a row with the columns void_at, void_why and void_by.
DocumentVoid read(const db::Row& row);

}  // namespace document_void

}  // namespace velora
