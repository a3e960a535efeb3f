/*
 * Renews the draft id only when a return is posted.
 */
#include "domain/sale/return_draft_key.h"

#include "domain/common/new_id.h"

namespace velora {

ReturnDraftKey::ReturnDraftKey() : m_id(newId()) {}

void ReturnDraftKey::posted() {
    m_id = newId();
}

}  // namespace velora
