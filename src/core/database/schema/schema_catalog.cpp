/*
 * Holds the local SQLite schema as data and renders it to SQL text; nothing here touches a
 * database, so running the statements is left to the caller. buildTables() lists the synced tables
 * once, and the CREATE TABLE texts, the lookup by name and the argument count for the capture
 * payloads are all derived from that one list. Indexes and device-only tables have lists of their
 * own. The lists are function-local statics, built on the first call and constant afterwards, so
 * the references and pointers handed out stay valid until program exit. Tables must be created
 * before the index statements run, because CREATE INDEX fails on a missing table or column.
 */
#include "core/database/schema/schema_catalog.h"

#include <algorithm>
#include <initializer_list>
#include <stdexcept>

namespace velora::db {

namespace {

// The payload rule defaults to Value, so a new column joins the capture payload of a Captured
// table unless its entry says otherwise. Each such column also adds two arguments to the count in
// widestPayloadArguments().
ColumnDef col(const char* name, const char* declaration, PayloadRule payload = PayloadRule::Value) {
    return ColumnDef{name, declaration, payload};
}

// A text enumeration: `prefix` then "CHECK (name IN ('a', 'b', ...))".
ColumnDef oneOf(const char* name, const char* prefix, std::initializer_list<const char*> values) {
    // The finished text for name "kind", prefix "TEXT NOT NULL" and values cash, card is "TEXT NOT
    // NULL CHECK (kind IN ('cash', 'card'))". SQLite lets a CHECK pass when its result is NULL, so
    // with the nullable prefix "TEXT" the column accepts NULL besides the listed values. Only a
    // NOT NULL prefix makes a value compulsory.
    std::string decl = prefix;
    // The space separates prefix and CHECK; an empty prefix gets none, and the declaration then
    // starts directly with CHECK.
    decl += decl.empty() ? "" : " ";
    decl += "CHECK (";
    decl += name;
    decl += " IN (";
    bool first = true;
    // Values are wrapped in single quotes as they stand, without escaping, so a listed value must
    // not contain an apostrophe. The separator goes in front of every value but the first, which
    // leaves no trailing comma for SQLite to reject.
    for (const char* v : values) {
        if (!first)
            decl += ", ";
        first = false;
        decl += "'";
        decl += v;
        decl += "'";
    }
    decl += "))";
    // An enumerated column is a plain Value in the payload. One that has to stay out of it, or
    // that holds JSON, needs col() with the CHECK written into the declaration.
    return ColumnDef{name, decl, PayloadRule::Value};
}

// NOT NULL is not redundant here: SQLite allows NULL in a primary key that is not INTEGER PRIMARY
// KEY, and several rows could then have no id.
const char* const kId = "TEXT PRIMARY KEY NOT NULL";
const char* const kText = "TEXT";
const char* const kTextNN = "TEXT NOT NULL";
const char* const kInt = "INTEGER";
// Without a default, an INSERT that leaves the column out is refused. This suits quantities and
// amounts where a silent 0 would be a wrong figure. SQLite also refuses to add such a column to an
// existing table with ALTER TABLE, since the old rows would have no value; a column added later
// needs kInt, kZero or another declaration with a default.
const char* const kIntNN = "INTEGER NOT NULL";
const char* const kZero = "INTEGER NOT NULL DEFAULT 0";
// Serves flags that start switched on, such as is_active, and also factors whose neutral value is
// one, such as units_per_pack and units_per_scan, where 0 would wipe out a multiplication.
const char* const kOne = "INTEGER NOT NULL DEFAULT 1";

// Shared by profiles.role and role_permissions.role, so both tables accept the same names. The
// default 'cashier' of profiles.role must stay in this list: SQLite does not compare a default
// with the CHECK when the table is created, and an INSERT that relies on it would fail later. An
// initializer_list at namespace scope keeps its backing array as long as the list itself, so
// passing it on by value is fine.
const std::initializer_list<const char*> kRoles = {"owner", "manager", "pharmacist", "cashier"};
// Goes into the CHECK of both role_permissions and profile_permissions. A new name here reaches
// only tables created afterwards: CREATE TABLE IF NOT EXISTS leaves the CHECK of an existing table
// as it was, so a file that already has these tables refuses rows with the new name until a
// migration rebuilds them.
const std::initializer_list<const char*> kPermissions = {"sell",
                                                         "apply_discount",
                                                         "return_sale",
                                                         "reprint_receipt",
                                                         "open_shift",
                                                         "close_own_shift",
                                                         "close_any_shift",
                                                         "close_day",
                                                         "reopen_day",
                                                         "print_z",
                                                         "approve_negative_stock",
                                                         "approve_credit_limit",
                                                         "approve_expired_dispense",
                                                         "approve_batch_substitution",
                                                         "receive_stock",
                                                         "transfer_stock",
                                                         "count_stock",
                                                         "report_waste",
                                                         "approve_waste",
                                                         "manage_products",
                                                         "manage_parties",
                                                         "manage_warehouses",
                                                         "manage_terminals",
                                                         "view_reports",
                                                         "view_ledger",
                                                         "manage_staff",
                                                         "manage_settings",
                                                         "resolve_quarantine",
                                                         "approve_below_cost",
                                                         "approve_discount",
                                                         "write_off_rep_bonus",
                                                         "move_cash",
                                                         "manage_kits",
                                                         "view_audit_log",
                                                         "void_voucher",
                                                         "void_purchase_return"};
// Used by four tables. invoices.doc_type must hold one of these values, while stock_movements,
// party_ledger and cash_ledger use the list with a nullable column, so their rows may belong to no
// document. A new document type changes the CHECK of all four, and existing files need a migration
// for each.
const std::initializer_list<const char*> kDocTypes = {"sale", "sale_return", "purchase",
                                                      "purchase_return"};
// Compulsory in party_ledger but nullable in cash_ledger, where an entry such as an opening float
// or a cash drop need not concern a party.
const std::initializer_list<const char*> kPartyKinds = {"customer", "supplier"};

// Appends the two sync columns to whatever the caller lists, so an entry in buildTables() must not
// name them itself; a duplicate column name makes CREATE TABLE fail. They are nullable, so a row
// can be written without them, and excluded, so they add nothing to the capture payload. On a file
// that gained columns through ALTER TABLE, those columns stand after these two, so statements
// should name their columns instead of counting on positions.
TableDef table(const char* name, TableKind kind, std::vector<ColumnDef> columns) {
    columns.push_back(col("sync_xid", kText, PayloadRule::Excluded));
    columns.push_back(col("sync_seq", kInt, PayloadRule::Excluded));
    return TableDef{name, kind, std::move(columns)};
}

// The kind decides whether a table counts in widestPayloadArguments(): Captured tables do,
// PullOnly tables are skipped.
constexpr auto Captured = TableKind::Captured;
constexpr auto PullOnly = TableKind::PullOnly;

// A new column needs an entry here and a migration step that adds it with the same declaration.
// The entry alone changes only new files, since CREATE TABLE IF NOT EXISTS does nothing when the
// table is there; the step alone leaves new files and the payload count without the column.
// addColumn() skips a column that exists, which makes the step harmless on a file created from
// this list.
std::vector<TableDef> buildTables() {
    // No declaration in this list has a REFERENCES or UNIQUE clause. SQLite therefore accepts a
    // child row before its parent, and the tables can be created in any order, but it also accepts
    // dangling ids and repeated document numbers. Apart from the primary key, the NOT NULL and the
    // CHECK clauses, consistency is up to the code that writes the rows.
    std::vector<TableDef> t;
    // --- organisation and staff
    t.push_back(table("pharmacies", Captured,
                      {col("id", kId),
                       col("name", kTextNN),
                       col("legal_name", kText),
                       col("license_no", kText),
                       col("tax_no", kText),
                       col("phone", kText),
                       col("address", kText),
                       col("city", kText),
                       col("logo_url", kText),
                       col("currency_code", "TEXT NOT NULL DEFAULT 'IQD'"),
                       col("cash_rounding", "INTEGER NOT NULL DEFAULT 250"),
                       col("timezone", "TEXT NOT NULL DEFAULT 'Asia/Baghdad'"),
                       col("day_start_time", "TEXT NOT NULL DEFAULT '00:00'"),
                       col("created_at", kTextNN),
                       col("updated_at", kTextNN),
                       col("allow_expired_override", kZero),
                       col("credit_grace_iqd", kInt),
                       col("allow_purchase_return_batch_substitution", kZero),
                       col("low_stock_floor_units", kZero),
                       col("expiry_warning_days", "INTEGER NOT NULL DEFAULT 90"),
                       col("debt_overdue_days", "INTEGER NOT NULL DEFAULT 30"),
                       oneOf("default_payment_method", "TEXT NOT NULL DEFAULT 'cash'",
                             {"cash", "credit", "mixed"}),
                       col("group_thousands", kOne),
                       col("piece_margin_pct", "INTEGER NOT NULL DEFAULT 25")}));
    // pin_hash and pin_set_at are nullable, so a profile can exist with no PIN; code that checks a
    // PIN has to treat NULL as its own case. The role falls back to 'cashier' when an INSERT
    // leaves it out.
    t.push_back(
        table("profiles", Captured,
              {col("id", kId), col("pharmacy_id", kTextNN), col("full_name", kTextNN),
               oneOf("role", "TEXT NOT NULL DEFAULT 'cashier'", kRoles), col("phone", kText),
               col("pin_hash", kText), col("pin_set_at", kText), col("is_active", kOne),
               col("created_at", kTextNN), col("updated_at", kTextNN)}));
    t.push_back(table(
        "terminals", Captured,
        {col("id", kId), col("pharmacy_id", kTextNN), col("code", kTextNN), col("name", kTextNN),
         col("platform", kText), col("device_id", kText), col("default_warehouse_id", kText),
         col("is_active", kOne), col("last_seen_at", kText), col("created_at", kTextNN),
         col("updated_at", kTextNN)}));
    t.push_back(table("warehouses", Captured,
                      {col("id", kId), col("pharmacy_id", kTextNN), col("name", kTextNN),
                       oneOf("kind", "TEXT NOT NULL DEFAULT 'main'", {"main", "branch", "cold"}),
                       col("location", kText), col("manager_id", kText),
                       col("capacity_units", kInt), col("is_cooled", kZero), col("is_active", kOne),
                       col("created_at", kTextNN), col("updated_at", kTextNN)}));
    // PullOnly, so these rows play no part in the capture payload count. allowed defaults to 1,
    // which means that a row naming only a role and a permission grants it. ceiling_pct is NULL
    // when no ceiling is given, which is different from a ceiling of 0.
    t.push_back(
        table("role_permissions", PullOnly,
              {col("id", kId), col("pharmacy_id", kTextNN), oneOf("role", kTextNN, kRoles),
               oneOf("permission", kTextNN, kPermissions), col("allowed", kOne),
               col("updated_at", kTextNN), col("updated_by", kText), col("ceiling_pct", kInt)}));
    // Unlike role_permissions, allowed has no default here: a row for one person must say whether
    // it grants (1) or withholds (0), and an INSERT without it is refused.
    t.push_back(
        table("profile_permissions", PullOnly,
              {col("id", kId), col("pharmacy_id", kTextNN), col("profile_id", kTextNN),
               oneOf("permission", kTextNN, kPermissions), col("allowed", kIntNN),
               col("ceiling_pct", kInt), col("updated_at", kTextNN), col("updated_by", kText)}));
    // --- catalogue
    t.push_back(
        table("categories", Captured,
              {col("id", kId), col("pharmacy_id", kTextNN), col("name", kTextNN),
               col("color_hex", kText), col("note", kText), col("sort_order", kZero),
               col("is_active", kOne), col("created_at", kTextNN), col("updated_at", kTextNN)}));
    // The codes are free text and are not tied to the CHECK on products.dosage_form. Adding a row
    // here does not widen that CHECK, so a code outside its fixed list can be stored in this table
    // but not in a product.
    t.push_back(table("dosage_forms", Captured,
                      {col("id", kId), col("pharmacy_id", kTextNN), col("code", kTextNN),
                       col("name_ar", kText), col("sort_order", kZero), col("is_active", kOne),
                       col("created_at", kTextNN), col("updated_at", kTextNN)}));
    // default_price_iqd is 0 when left out, while box_price_iqd, piece_price_iqd and
    // reference_cost_iqd are NULL, so "no price set" can be told from a price of zero.
    // units_per_pack and units_per_strip start at 1, which keeps a product without pack data
    // usable as a single unit in multiplications and divisions. dosage_form has no default and
    // must be given for every product.
    t.push_back(table("products", Captured,
                      {col("id", kId),
                       col("pharmacy_id", kTextNN),
                       col("sku", kText),
                       col("name", kTextNN),
                       col("name_ar", kText),
                       col("generic_name", kText),
                       col("strength", kText),
                       oneOf("dosage_form", kTextNN,
                             {"tablet",   "capsule", "bottle",  "ampule",   "vial",        "drop",
                              "ointment", "cream",   "paste",   "gel",      "suppository", "sachet",
                              "inhaler",  "spray",   "patch",   "solution", "powder",      "device",
                              "cosmetic", "lotion",  "lozenge", "gummy"}),
                       col("route", kText),
                       col("manufacturer", kText),
                       col("country_of_origin", kText),
                       col("atc_code", kText),
                       col("category_id", kText),
                       col("requires_prescription", kZero),
                       col("is_controlled", kZero),
                       oneOf("storage", "TEXT NOT NULL DEFAULT 'room'",
                             {"room", "cool", "refrigerated", "frozen"}),
                       col("base_unit_name", "TEXT NOT NULL DEFAULT 'unit'"),
                       col("pack_name", kText),
                       col("units_per_pack", kOne),
                       col("default_price_iqd", kZero),
                       col("reorder_point_units", kZero),
                       col("low_stock_units", kZero),
                       col("is_active", kOne),
                       col("created_at", kTextNN),
                       col("updated_at", kTextNN),
                       col("notes", kText),
                       col("expiry_alert_days", "INTEGER NOT NULL DEFAULT 30"),
                       col("units_per_strip", kOne),
                       col("box_price_iqd", kInt),
                       col("piece_price_iqd", kInt),
                       col("search_aliases", kText),
                       col("reference_cost_iqd", kInt)}));
    // Neither this table nor its index on barcode is unique, so one barcode may be stored for
    // several products and a scan lookup has to cope with more than one row. units_per_scan
    // defaults to 1; a code stored with 10 stands for ten units in one scan.
    t.push_back(table("product_barcodes", Captured,
                      {col("id", kId), col("pharmacy_id", kTextNN), col("product_id", kTextNN),
                       col("barcode", kTextNN), col("units_per_scan", kOne),
                       col("is_primary", kZero), col("created_at", kTextNN)}));
    // There is no product id in this table: an alias is tied to the text in generic_name. One row
    // can thus serve several products of the same generic name, and changing that text on either
    // side breaks the match.
    t.push_back(
        table("generic_aliases", Captured,
              {col("id", kId), col("pharmacy_id", kTextNN), col("generic_name", kTextNN),
               col("alias", kTextNN), col("created_at", kTextNN), col("updated_at", kTextNN)}));
    t.push_back(table(
        "kits", Captured,
        {col("id", kId), col("pharmacy_id", kTextNN), col("name", kTextNN), col("note", kText),
         col("is_active", kOne), col("created_at", kTextNN), col("updated_at", kTextNN)}));
    // qty has no default, so a kit line without a quantity is refused. sort_order is 0 when left
    // out; lines that share it need a second sort key to come out in a stable order.
    t.push_back(table("kit_items", Captured,
                      {col("id", kId), col("pharmacy_id", kTextNN), col("kit_id", kTextNN),
                       col("product_id", kTextNN), col("qty", kIntNN), col("sort_order", kZero),
                       col("created_at", kTextNN), col("updated_at", kTextNN)}));
    // --- parties and representatives
    t.push_back(
        table("suppliers", Captured,
              {col("id", kId), col("pharmacy_id", kTextNN), col("name", kTextNN),
               col("phone", kText), col("city", kText), col("address", kText),
               col("contact_person", kText), col("rating", kText), col("payment_terms_days", kZero),
               col("is_active", kOne), col("created_at", kTextNN), col("updated_at", kTextNN)}));
    t.push_back(table(
        "customers", Captured,
        {col("id", kId), col("pharmacy_id", kTextNN), col("name", kTextNN), col("phone", kText),
         oneOf("kind", "TEXT NOT NULL DEFAULT 'walk_in'", {"walk_in", "chronic", "wholesale"}),
         col("address", kText), col("credit_limit_iqd", kInt), col("date_of_birth", kText),
         col("allergies", kText), col("chronic_notes", kText), col("is_active", kOne),
         col("created_at", kTextNN), col("updated_at", kTextNN)}));
    t.push_back(table("expense_categories", Captured,
                      {col("id", kId), col("pharmacy_id", kTextNN), col("name", kTextNN),
                       col("is_active", kOne), col("created_at", kTextNN)}));
    t.push_back(table(
        "reps", Captured,
        {col("id", kId), col("pharmacy_id", kTextNN), col("name", kTextNN), col("company", kText),
         col("phone", kText), col("default_supplier_id", kText), col("notes", kText),
         col("is_active", kOne), col("created_at", kTextNN), col("updated_at", kTextNN)}));
    // kind tells goods from cash, yet both promised columns exist in every row and are 0 when left
    // out, so the unused side can be summed without a NULL check. cash_settlement has a value list
    // on a nullable column: NULL passes the CHECK and means that no way of settling is recorded.
    t.push_back(
        table("rep_bonus_commitments", Captured,
              {col("id", kId), col("pharmacy_id", kTextNN), col("rep_id", kTextNN),
               col("source_invoice_id", kText), col("supplier_id", kText),
               oneOf("kind", kTextNN, {"goods", "cash"}), col("product_id", kText),
               col("promised_qty", kZero), col("promised_amount_iqd", kZero),
               col("basis_qty", kInt), col("basis_note", kText), col("promised_on", kTextNN),
               col("expected_by", kText), col("memo", kText), col("created_at", kTextNN),
               col("created_by", kTextNN), col("updated_at", kTextNN),
               oneOf("cash_settlement", kText, {"invoice", "cash", "outside"})}));
    // Entries carry signed changes and have no updated_at column; 'reversal' is an entry type of
    // its own, so a correction can be added as a further row. Both deltas default to 0, and a row
    // that moves only goods or only cash adds nothing to the other sum.
    t.push_back(table(
        "rep_bonus_entries", Captured,
        {col("id", kId), col("pharmacy_id", kTextNN), col("commitment_id", kTextNN),
         col("rep_id", kTextNN),
         oneOf("entry_type", kTextNN, {"goods_in", "cash_in", "write_off", "cancel", "reversal"}),
         col("qty_delta", kZero), col("amount_delta_iqd", kZero), col("doc_id", kText),
         col("doc_line_id", kText), col("cash_entry_id", kText), col("occurred_at", kTextNN),
         col("business_date", kTextNN), col("created_at", kTextNN), col("created_by", kTextNN),
         col("memo", kText)}));
    // --- stock
    t.push_back(table(
        "batches", Captured,
        {col("id", kId), col("pharmacy_id", kTextNN), col("product_id", kTextNN),
         col("batch_number", kTextNN), col("expiry_date", kTextNN), col("manufacture_date", kText),
         col("supplier_id", kText), col("unit_cost_iqd", kZero), col("unit_price_iqd", kInt),
         col("received_at", kTextNN), col("is_quarantined", kZero), col("notes", kText),
         col("created_at", kTextNN), col("created_by", kText), col("updated_at", kTextNN)}));
    // There is no running balance in the row: stock on hand is a snapshot plus the qty_delta of
    // the movements after it. With a snapshot of 40 and later deltas of -3 and +10, the result is
    // 47. The sign must therefore be in qty_delta itself; SQLite does not check that it agrees
    // with movement_type. The document, waste, transfer and shift ids are nullable because a
    // movement comes from one kind of source and leaves the others empty.
    t.push_back(table(
        "stock_movements", Captured,
        {col("id", kId),
         col("pharmacy_id", kTextNN),
         col("warehouse_id", kTextNN),
         col("batch_id", kTextNN),
         col("product_id", kTextNN),
         oneOf("movement_type", kTextNN,
               {"opening", "purchase_in", "purchase_return_out", "sale_out", "sale_return_in",
                "transfer_out", "transfer_in", "damage_out", "adjustment_in", "adjustment_out"}),
         col("qty_delta", kIntNN),
         col("unit_cost_iqd", kZero),
         oneOf("doc_type", kText, kDocTypes),
         col("doc_id", kText),
         col("doc_line_id", kText),
         col("waste_id", kText),
         col("transfer_id", kText),
         col("shift_id", kText),
         col("terminal_id", kText),
         col("occurred_at", kTextNN),
         col("business_date", kTextNN),
         col("created_at", kTextNN),
         col("created_by", kText),
         col("note", kText)}));
    // as_of marks the instant from which movements are added on top of qty_base_units. The
    // quantity has no default, so a snapshot without a figure is refused and cannot pass for an
    // empty shelf.
    t.push_back(table("stock_snapshots", PullOnly,
                      {col("id", kId), col("pharmacy_id", kTextNN), col("warehouse_id", kTextNN),
                       col("batch_id", kTextNN), col("product_id", kTextNN), col("as_of", kTextNN),
                       col("qty_base_units", kIntNN), col("created_at", kTextNN)}));
    // --- documents
    t.push_back(
        table("invoices", Captured,
              {col("id", kId),
               col("pharmacy_id", kTextNN),
               oneOf("doc_type", kTextNN, kDocTypes),
               col("doc_no", kTextNN),
               col("fiscal_no", kInt),
               oneOf("status", "TEXT NOT NULL DEFAULT 'draft'", {"draft", "posted", "void"}),
               col("warehouse_id", kTextNN),
               col("shift_id", kTextNN),
               col("terminal_id", kTextNN),
               col("customer_id", kText),
               col("supplier_id", kText),
               col("parent_invoice_id", kText),
               col("voided_by_invoice_id", kText),
               col("subtotal_iqd", kZero),
               col("discount_iqd", kZero),
               col("tax_iqd", kZero),
               col("rounding_iqd", kZero),
               col("total_iqd", kZero),
               col("paid_iqd", kZero),
               col("balance_iqd", kInt, PayloadRule::Excluded),
               oneOf("payment_method", "TEXT NOT NULL DEFAULT 'cash'", {"cash", "credit", "mixed"}),
               col("cogs_iqd", kZero),
               col("occurred_at", kTextNN),
               col("business_date", kTextNN),
               col("posted_at", kText),
               col("created_at", kTextNN),
               col("created_by", kTextNN),
               col("updated_at", kTextNN),
               col("device_created_at", kTextNN),
               col("customer_name_snapshot", kText),
               col("note", kText),
               col("cost_variance_iqd", kZero),
               col("supplier_doc_no", kText),
               col("supplier_doc_date", kText),
               col("rep_id", kText),
               col("supplier_doc_part", kOne),
               col("return_reason", kText)}));
    // The batch number, expiry date and product name are copied into the line and are NOT NULL, so
    // an old receipt still reads as issued after the product or batch row has changed.
    // unit_factor, unit_name_snapshot and gross_iqd are nullable; code that reads them must handle
    // a line without them. parent_item_id links a returned line to the line it was sold on, and
    // the index on it serves the count of pieces already returned.
    t.push_back(table("invoice_items", Captured,
                      {col("id", kId),
                       col("pharmacy_id", kTextNN),
                       col("invoice_id", kTextNN),
                       col("line_no", kIntNN),
                       col("product_id", kTextNN),
                       col("batch_id", kTextNN),
                       col("batch_number_snapshot", kTextNN),
                       col("expiry_date_snapshot", kTextNN),
                       col("product_name_snapshot", kTextNN),
                       col("qty_base_units", kIntNN),
                       col("unit_price_iqd", kIntNN),
                       col("unit_cost_iqd", kIntNN),
                       col("discount_iqd", kZero),
                       col("tax_iqd", kZero),
                       col("line_total_iqd", kIntNN),
                       col("parent_item_id", kText),
                       col("created_at", kTextNN),
                       col("unit_factor", kInt),
                       col("unit_name_snapshot", kText),
                       col("gross_iqd", kInt)}));
    // One invoice can have several rows here, which is how a mixed payment is split. The kinds are
    // a separate and finer list than invoices.payment_method: 'card' is valid here but not there,
    // so the value cannot be copied from one column to the other.
    t.push_back(
        table("invoice_tenders", Captured,
              {col("id", kId), col("pharmacy_id", kTextNN), col("invoice_id", kTextNN),
               oneOf("kind", kTextNN, {"cash", "card", "transfer", "credit_note", "on_account"}),
               col("amount_iqd", kIntNN), col("reference", kText), col("created_at", kTextNN)}));
    // A party's balance is the sum of amount_iqd over its rows, so the sign of the amount has to
    // carry the direction. For example, rows of 5000 and -2000 leave 3000. shift_id is nullable,
    // unlike in cash_ledger, so an entry can be booked outside a shift.
    t.push_back(table(
        "party_ledger", Captured,
        {col("id", kId), col("pharmacy_id", kTextNN), oneOf("party_kind", kTextNN, kPartyKinds),
         col("party_id", kTextNN), col("amount_iqd", kIntNN), oneOf("doc_type", kText, kDocTypes),
         col("doc_id", kText), col("cash_entry_id", kText), col("shift_id", kText),
         col("occurred_at", kTextNN), col("business_date", kTextNN), col("created_at", kTextNN),
         col("created_by", kText), col("memo", kText)}));
    // A record starts as 'pending' with the review columns NULL, while the reporter and the report
    // time are required from the start. The CHECK limits status to three values but does not tie
    // it to reviewed_by, so the code that approves or rejects has to set them together.
    t.push_back(table(
        "waste_records", Captured,
        {col("id", kId),
         col("pharmacy_id", kTextNN),
         col("warehouse_id", kTextNN),
         col("batch_id", kTextNN),
         col("product_id", kTextNN),
         col("doc_no", kTextNN),
         col("qty_base_units", kIntNN),
         oneOf("reason", kTextNN,
               {"expired", "storage_damage", "breakage", "recall", "cold_chain"}),
         oneOf("status", "TEXT NOT NULL DEFAULT 'pending'", {"pending", "approved", "rejected"}),
         col("unit_cost_iqd", kZero),
         col("note", kText),
         col("reported_by", kTextNN),
         col("reported_at", kTextNN),
         col("reviewed_by", kText),
         col("reviewed_at", kText),
         col("review_note", kText),
         col("business_date", kTextNN),
         col("shift_id", kText),
         col("terminal_id", kText),
         col("created_at", kTextNN),
         col("updated_at", kTextNN)}));
    // Only the head of a transfer is stored here, without product or quantity. The goods are
    // stock_movements rows of type transfer_out and transfer_in, which have a transfer_id column
    // for the link. status has a default but no value list, so SQLite takes any text in it.
    t.push_back(table("stock_transfers", Captured,
                      {col("id", kId), col("pharmacy_id", kTextNN), col("doc_no", kTextNN),
                       col("from_warehouse_id", kTextNN), col("to_warehouse_id", kTextNN),
                       col("status", "TEXT NOT NULL DEFAULT 'posted'"), col("occurred_at", kTextNN),
                       col("business_date", kTextNN), col("created_by", kTextNN),
                       col("created_at", kTextNN), col("note", kText)}));
    // posted_at is NULL until the count is posted, and the status starts as 'open'. As in
    // stock_transfers, status has no CHECK and its spelling is left to the code that writes it.
    t.push_back(
        table("stock_counts", Captured,
              {col("id", kId), col("pharmacy_id", kTextNN), col("warehouse_id", kTextNN),
               col("doc_no", kTextNN), col("status", "TEXT NOT NULL DEFAULT 'open'"),
               col("started_at", kTextNN), col("posted_at", kText), col("business_date", kTextNN),
               col("created_by", kTextNN), col("created_at", kTextNN)}));
    // system_qty and counted_qty are both required, so a line keeps the figure it was compared
    // with even when the stock moves later. variance_qty is kept out of the payload and is a plain
    // nullable column here; SQLite does not compute it from the other two, and a reader may find
    // NULL.
    t.push_back(
        table("stock_count_lines", Captured,
              {col("id", kId), col("pharmacy_id", kTextNN), col("count_id", kTextNN),
               col("batch_id", kTextNN), col("product_id", kTextNN), col("system_qty", kIntNN),
               col("counted_qty", kIntNN), col("variance_qty", kInt, PayloadRule::Excluded),
               col("note", kText), col("created_at", kTextNN)}));
    // invoice_item_id is nullable, so an override can concern the whole document, as a credit
    // limit does, or a single line. is_self_approved stays out of the payload and can be NULL;
    // comparing approved_by with requested_by gives the same answer from required columns. detail
    // is marked Json but still counts as one payload member.
    t.push_back(table("document_overrides", Captured,
                      {col("id", kId), col("pharmacy_id", kTextNN), col("invoice_id", kTextNN),
                       col("invoice_item_id", kText),
                       oneOf("kind", kTextNN,
                             {"expired_dispense", "credit_limit", "negative_stock",
                              "batch_substitution", "below_cost", "discount_over_ceiling"}),
                       col("approved_by", kTextNN), col("requested_by", kTextNN),
                       col("reason", kTextNN), col("is_self_approved", kInt, PayloadRule::Excluded),
                       col("detail", kText, PayloadRule::Json), col("occurred_at", kTextNN),
                       col("business_date", kTextNN), col("created_at", kTextNN)}));
    // The closing columns are NULL while the shift is open, so a NULL counted_cash_iqd means not
    // counted yet and differs from a drawer counted at 0. variance_iqd is excluded from the
    // payload and is a plain nullable column.
    t.push_back(
        table("shifts", Captured,
              {col("id", kId), col("pharmacy_id", kTextNN), col("terminal_id", kTextNN),
               col("shift_no", kTextNN),
               oneOf("status", "TEXT NOT NULL DEFAULT 'open'", {"open", "closed", "reconciled"}),
               col("opened_by", kTextNN), col("opened_at", kTextNN),
               col("opening_float_iqd", kZero), col("closed_by", kText), col("closed_at", kText),
               col("expected_cash_iqd", kInt), col("counted_cash_iqd", kInt),
               col("variance_iqd", kInt, PayloadRule::Excluded), col("business_date", kTextNN),
               col("close_note", kText), col("created_at", kTextNN), col("updated_at", kTextNN)}));
    // shift_id and terminal_id are required, so a cash entry cannot exist without a shift;
    // expected cash is a sum over the entries of one shift. A reversal can name a document in
    // reverses_doc_id or a single entry in reverses_entry_id, and both columns have an index
    // because lists look them up for each row shown.
    t.push_back(table(
        "cash_ledger", Captured,
        {col("id", kId), col("pharmacy_id", kTextNN), col("shift_id", kTextNN),
         col("terminal_id", kTextNN),
         oneOf("entry_type", kTextNN,
               {"opening_float", "sale_cash_in", "sale_return_cash_out", "purchase_cash_out",
                "purchase_return_in", "customer_payment_in", "supplier_payment_out", "expense_out",
                "cash_drop", "cash_pickup", "over_short", "rep_bonus_cash_in"}),
         col("amount_iqd", kIntNN), oneOf("doc_type", kText, kDocTypes), col("doc_id", kText),
         oneOf("party_kind", kText, kPartyKinds), col("party_id", kText),
         col("reverses_doc_id", kText), col("occurred_at", kTextNN), col("business_date", kTextNN),
         col("created_at", kTextNN), col("created_by", kTextNN), col("memo", kText),
         col("expense_category_id", kText), col("reverses_entry_id", kText)}));
    // The widest captured table: its 41 listed columns take 82 json_object arguments, which sets
    // the result of widestPayloadArguments(). A column added here with the default rule raises the
    // number that SQLite must accept by two. The totals are stored figures that default to 0, so
    // they do not follow later changes to the documents. cash_variance_iqd is sent like the
    // others, unlike variance_iqd of shifts.
    t.push_back(table("day_closures", Captured,
                      {col("id", kId),
                       col("pharmacy_id", kTextNN),
                       col("business_date", kTextNN),
                       col("closed_at", kTextNN),
                       col("closed_by", kTextNN),
                       col("reopened_at", kText),
                       col("reopened_by", kText),
                       col("reopen_reason", kText),
                       col("total_sales_iqd", kZero),
                       col("total_returns_iqd", kZero),
                       col("total_purchases_iqd", kZero),
                       col("closing_cash_iqd", kZero),
                       col("created_at", kTextNN),
                       col("forced", kZero),
                       col("force_reason", kText),
                       col("open_terminals", kText, PayloadRule::Json),
                       col("invoice_count", kZero),
                       col("return_count", kZero),
                       col("shift_count", kZero),
                       col("discount_iqd", kZero),
                       col("cogs_iqd", kZero),
                       col("cash_sales_iqd", kZero),
                       col("credit_sales_iqd", kZero),
                       col("refunds_iqd", kZero),
                       col("customer_payments_iqd", kZero),
                       col("expenses_iqd", kZero),
                       col("opening_float_iqd", kZero),
                       col("counted_cash_iqd", kZero),
                       col("cash_variance_iqd", kZero),
                       col("units_sold", kZero),
                       col("units_returned", kZero),
                       col("override_count", kZero),
                       col("self_approved_count", kZero),
                       col("first_doc_no", kText),
                       col("last_doc_no", kText),
                       col("purchase_cash_iqd", kZero),
                       col("supplier_payments_iqd", kZero),
                       col("cash_drops_iqd", kZero),
                       col("expected_cash_iqd", kZero),
                       col("rep_bonus_cash_iqd", kZero),
                       col("closing_float_iqd", kZero)}));
    // The field values default, box and piece match the three price columns of products. Both
    // prices are nullable because a box or piece price can be unset: NULL to 1500 records a first
    // price, and 1500 to NULL records its removal.
    t.push_back(table(
        "price_changes", Captured,
        {col("id", kId), col("pharmacy_id", kTextNN), col("product_id", kTextNN),
         oneOf("field", kTextNN, {"default", "box", "piece"}), col("old_price_iqd", kInt),
         col("new_price_iqd", kInt),
         oneOf("source", kTextNN, {"product_form", "purchase", "opening_balance"}),
         col("purchase_invoice_id", kText), col("changed_by", kTextNN), col("terminal_id", kText),
         col("occurred_at", kTextNN), col("created_at", kTextNN)}));
    // Old and new values are stored as text whatever the type of the edited column, and NULL
    // stands for no value on that side. field has no CHECK, so a new kind of edit needs no schema
    // change, but a query must use the spelling that the writer used.
    t.push_back(table("document_edits", Captured,
                      {col("id", kId), col("pharmacy_id", kTextNN), col("doc_id", kTextNN),
                       col("doc_no", kTextNN), col("field", kTextNN), col("batch_id", kText),
                       col("line_name", kText), col("old_value", kText), col("new_value", kText),
                       col("edited_by", kTextNN), col("terminal_id", kText),
                       col("occurred_at", kTextNN), col("created_at", kTextNN)}));
    // profile_id is required, so an event can be stored only for a known profile. attempt and
    // locked_until are nullable, as an event such as a sign-out has neither.
    t.push_back(table("login_events", Captured,
                      {col("id", kId), col("pharmacy_id", kTextNN), col("profile_id", kTextNN),
                       col("terminal_id", kText),
                       oneOf("kind", kTextNN,
                             {"password_sign_in", "pin_unlock", "pin_failed", "lock", "sign_out"}),
                       col("attempt", kInt), col("locked_until", kText), col("for_approval", kZero),
                       col("occurred_at", kTextNN), col("created_at", kTextNN)}));
    // Keeps both pack sizes and both quantities, so the effect of a correction can be read without
    // the product row, which holds only the current sizes. The sizes have no default and must be
    // given; the quantities fall back to 0.
    t.push_back(table(
        "pack_corrections", PullOnly,
        {col("id", kId), col("pharmacy_id", kTextNN), col("product_id", kTextNN),
         oneOf("reason", kTextNN, {"mistyped", "repacked"}), col("old_units_per_pack", kIntNN),
         col("old_units_per_strip", kIntNN), col("new_units_per_pack", kIntNN),
         col("new_units_per_strip", kIntNN), col("old_qty", kZero), col("new_qty", kZero),
         col("corrected_by", kTextNN), col("terminal_id", kText), col("business_date", kTextNN),
         col("occurred_at", kTextNN), col("created_at", kTextNN)}));
    // payload is required but target_id is not, so a rejected row can be kept even when its target
    // is unknown. payload is a plain Value column, not Json, which makes no difference to the
    // argument count because the table is PullOnly. resolved_at stays NULL while an entry is open.
    t.push_back(table(
        "sync_quarantine", PullOnly,
        {col("id", kId), col("pharmacy_id", kTextNN), col("terminal_id", kText),
         oneOf(
             "reason", kTextNN,
             {"closed_shift", "closed_period", "stock_conflict", "duplicate_doc_no", "validation"}),
         col("target_table", kTextNN), col("target_id", kText), col("payload", kTextNN),
         col("error_detail", kText), col("resolved_at", kText), col("resolved_by", kText),
         col("resolution", kText), col("created_at", kTextNN)}));
    return t;
}

// Entries give name, table, column list and reason. Equality columns come first and the range or
// sort column after them: batch_id then occurred_at finds one batch and reads its movements in
// time order. Trailing columns such as qty_delta are there so that a query can be answered without
// visiting the table; dropping one, or selecting a column outside the list, brings the table reads
// back.
const std::vector<IndexDef>& indexes() {
    // The name is written by hand and may list fewer columns than the index has:
    // lidx_invoices_business_date_status_doc_type covers eight. IF NOT EXISTS compares names only,
    // so a changed column list under an old name has no effect on a file that has the index; it
    // needs a new name, or a migration that drops the old index first.
    static const std::vector<IndexDef> list = {
        {"lidx_product_barcodes_barcode", "product_barcodes", "barcode",
         "the barcode wedge: every scan is a point lookup on this column while the cashier waits"},
        {"lidx_stock_movements_batch_id_occurred_at", "stock_movements", "batch_id, occurred_at",
         "on-hand per batch is the snapshot plus the movements since"},
        {"lidx_stock_movements_business_date_movement_type_qty_delta", "stock_movements",
         "business_date, movement_type, qty_delta",
         "the Z report sums one business date's units sold, returned and received from the "
         "index alone"},
        {"lidx_stock_movements_product_id_occurred_at", "stock_movements",
         "product_id, occurred_at", "on-hand per product, summed across batches"},
        {"lidx_stock_snapshots_warehouse_id_batch_id_as_of", "stock_snapshots",
         "warehouse_id, batch_id, as_of",
         "the newest snapshot per batch within one warehouse, without a temporary B-tree"},
        {"lidx_stock_movements_warehouse_id_batch_id_occurred_at_qty_delta", "stock_movements",
         "warehouse_id, batch_id, occurred_at, qty_delta",
         "a warehouse's stock per batch, and the movements after a snapshot instant, read from "
         "the index alone"},
        {"lidx_batches_product_id_expiry_date", "batches", "product_id, expiry_date",
         "FIFO allocation walks a product's batches in expiry order"},
        {"lidx_products_name", "products", "name",
         "product search by prefix when there is no barcode to scan"},
        {"lidx_invoice_items_invoice_id_qty_base_units", "invoice_items",
         "invoice_id, qty_base_units",
         "opening a receipt, returns reading their parent document's lines, and the supplier "
         "returns list counting each document's lines and pieces from the index alone"},
        {"lidx_invoices_business_date_status_doc_type", "invoices",
         "business_date, status, doc_type, total_iqd, discount_iqd, cogs_iqd, paid_iqd, doc_no",
         "the receipts list scans one day, and the Z report sums one day's posted documents "
         "from the index alone"},
        {"lidx_invoices_occurred_at", "invoices", "occurred_at",
         "the receipts ledger lists the newest documents first"},
        {"lidx_invoices_parent_invoice_id", "invoices", "parent_invoice_id",
         "what the returns against a document took back, per row of the receipts ledger"},
        {"lidx_invoices_doc_no", "invoices", "doc_no",
         "a scanned or typed document number opens its receipt"},
        {"lidx_invoice_items_parent_item_id", "invoice_items", "parent_item_id",
         "the pieces already returned of each sale line"},
        {"lidx_invoices_supplier_id_supplier_doc_no", "invoices", "supplier_id, supplier_doc_no",
         "one supplier paper and its parts, checked before every delivery posts"},
        {"lidx_party_ledger_party_kind_party_id_occurred_at_id", "party_ledger",
         "party_kind, party_id, occurred_at, id, amount_iqd, cash_entry_id",
         "a customer's outstanding balance, checked before every credit sale; the customer list "
         "reads every customer's rows in ledger order from the index alone, and a statement "
         "reads one party's in order"},
        {"lidx_invoices_customer_id_status_doc_type", "invoices",
         "customer_id, status, doc_type, occurred_at, total_iqd",
         "the customer list sums each customer's posted sales and returns from the index alone"},
        {"lidx_cash_ledger_shift_id_entry_type_amount_iqd", "cash_ledger",
         "shift_id, entry_type, amount_iqd",
         "expected cash is a sum over one shift's entries; the cash sessions sum every shift's "
         "entries by type from the index alone"},
        {"lidx_cash_ledger_entry_type_business_date", "cash_ledger", "entry_type, business_date",
         "the expenses page lists one entry type over a window of business dates, and counts "
         "each category's expenses"},
        {"lidx_cash_ledger_reverses_doc_id_entry_type", "cash_ledger",
         "reverses_doc_id, entry_type",
         "whether an expense has been reversed, for every listed row and before each reversal"},
        {"lidx_cash_ledger_reverses_entry_id_id", "cash_ledger", "reverses_entry_id, id",
         "the voided vouchers and their reversals, which the customer list leaves out of a "
         "debt's age"},
        {"lidx_cash_ledger_business_date_entry_type_amount_iqd", "cash_ledger",
         "business_date, entry_type, amount_iqd",
         "the Z report and the day close sum one business date's drawer by type from the index "
         "alone"},
        {"lidx_invoices_shift_id_doc_type_status", "invoices", "shift_id, doc_type, status",
         "the cash sessions count each shift's posted sales from the index alone"},
        {"lidx_shifts_terminal_id_opened_at", "shifts", "terminal_id, opened_at",
         "this terminal's open shift at start-up and before a lock"},
        {"lidx_price_changes_occurred_at", "price_changes", "occurred_at",
         "the activity log reads a date range, newest first"},
        {"lidx_login_events_occurred_at", "login_events", "occurred_at",
         "the activity log of sign-ins, the table that grows fastest"},
        {"lidx_document_edits_doc_id_field_occurred_at", "document_edits",
         "doc_id, field, occurred_at",
         "a document's correction history, and the latest void stamp of every listed return"},
    };
    return list;
}

// The result starts with a "-- <table>" line, followed by the statement with one column per line.
// definitionOf() searches for the exact wording "CREATE TABLE IF NOT EXISTS <table> (", so a
// change to the spacing or case here must be made there too.
std::string definitionText(const TableDef& t) {
    std::string sql = "-- " + t.name + "\nCREATE TABLE IF NOT EXISTS " + t.name + " (\n";
    for (std::size_t i = 0; i < t.columns.size(); ++i) {
        sql += "  " + t.columns[i].name + " " + t.columns[i].declaration;
        // The last column gets no comma, since SQLite rejects one before the closing bracket. In
        // practice that column is sync_seq, which table() appends at the end.
        sql += i + 1 < t.columns.size() ? ",\n" : "\n";
    }
    sql += ");";
    return sql;
}

}  // namespace

const std::vector<TableDef>& syncedTables() {
    // The first call builds the vector, and C++ makes that initialisation safe when several
    // threads arrive together. Being const, the vector is not resized afterwards, which is what
    // lets findSyncedTable() return a pointer into it.
    static const std::vector<TableDef> tables = buildTables();
    return tables;
}

// Compares names exactly, including case. Device-only tables such as doc_counters are not in the
// list and give nullptr, as an unknown name does, so the caller has to test the result. The
// returned pointer belongs to the catalogue and must not be deleted.
const TableDef* findSyncedTable(const std::string& name) {
    for (const auto& t : syncedTables()) {
        if (t.name == name)
            return &t;
    }
    return nullptr;
}

const std::vector<std::string>& tableDefinitions() {
    // The texts follow the order of syncedTables(), one per table, so the same position in both
    // lists means the same table.
    static const std::vector<std::string> list = [] {
        std::vector<std::string> out;
        for (const auto& t : syncedTables())
            out.push_back(definitionText(t));
        return out;
    }();
    return list;
}

const std::vector<std::string>& indexStatements() {
    // The statements can be run again without harm, as an index whose name exists is skipped. An
    // index on a column that a migration adds must run after that step on an older file: CREATE
    // INDEX fails when, for example, cash_ledger has no reverses_entry_id yet.
    static const std::vector<std::string> list = [] {
        std::vector<std::string> out;
        for (const auto& i : indexes()) {
            // The reason becomes an SQL line comment that ends at the newline, so it must stay on
            // one line; a line break inside it would leave the rest to be parsed as SQL.
            out.push_back("-- " + i.reason + "\nCREATE INDEX IF NOT EXISTS " + i.name + " ON " +
                          i.table + " (" + i.columns + ");");
        }
        return out;
    }();
    return list;
}

// These tables lie outside the synced catalogue: they get no sync_xid or sync_seq, and
// findSyncedTable() and definitionOf() do not know them. Order matters at the end, where the
// INSERT needs the sync_cursor table created before it. CHECK (id = 1) limits that table to a
// single row, and the INSERT provides it with an empty cursor, so later code can use a plain
// UPDATE. On a repeated run OR IGNORE skips the existing row and keeps the stored cursor.
const std::vector<std::string>& localStatements() {
    static const std::vector<std::string> list = {
        "CREATE TABLE IF NOT EXISTS doc_counters (\n"
        "  id TEXT PRIMARY KEY NOT NULL,\n"
        "  terminal_code TEXT NOT NULL,\n"
        "  last_value INTEGER NOT NULL,\n"
        "  updated_at TEXT NOT NULL\n"
        ");",
        // resolved_at and resolution are added by a later version, after refused_table.
        "CREATE TABLE IF NOT EXISTS sync_failures (\n"
        "  id TEXT PRIMARY KEY NOT NULL,\n"
        "  op TEXT,\n"
        "  target_table TEXT,\n"
        "  target_id TEXT,\n"
        "  sqlstate TEXT,\n"
        "  message TEXT,\n"
        "  payload TEXT,\n"
        "  created_at TEXT NOT NULL,\n"
        "  reported INTEGER NOT NULL DEFAULT 0,\n"
        "  refused_table TEXT\n"
        ");",
        "CREATE TABLE IF NOT EXISTS device_state (\n"
        "  id TEXT PRIMARY KEY NOT NULL,\n"
        "  value TEXT,\n"
        "  updated_at TEXT\n"
        ");",
        // pushed_at is added by a later version and therefore stands last.
        "CREATE TABLE IF NOT EXISTS sync_cursor (\n"
        "  id INTEGER PRIMARY KEY CHECK (id = 1),\n"
        "  cursor_xid TEXT,\n"
        "  cursor_seq INTEGER,\n"
        "  watermark INTEGER,\n"
        "  pulled_at TEXT\n"
        ");",
        "CREATE TABLE IF NOT EXISTS parked_bills (\n"
        "  id TEXT PRIMARY KEY NOT NULL,\n"
        "  position INTEGER NOT NULL,\n"
        "  is_active INTEGER NOT NULL DEFAULT 0,\n"
        "  payload TEXT NOT NULL,\n"
        "  updated_at TEXT NOT NULL\n"
        ");",
        "INSERT OR IGNORE INTO sync_cursor (id) VALUES (1)",
    };
    return list;
}

// Returns a reference into the static list, so it stays valid and needs no copy. Only synced
// tables are searched; an unknown name or a device-only table throws, which treats the call as a
// programming error and not as a condition to handle at run time.
const std::string& definitionOf(const std::string& table) {
    // The text on both sides makes the match cover the whole name. "categories" does not match the
    // statement for expense_categories, because "EXISTS " must stand directly before it, and the "
    // (" at the end stops a name from matching a longer one that begins with it.
    const std::string needle = "CREATE TABLE IF NOT EXISTS " + table + " (";
    for (const auto& sql : tableDefinitions()) {
        if (sql.find(needle) != std::string::npos)
            return sql;
    }
    throw std::logic_error("no generated DDL for " + table);
}

// Gives the largest number of arguments that a payload json_object needs, which runMigrations()
// compares with what SQLite accepts. It is worked out from the catalogue, so it follows column
// changes by itself; with no captured table it would be 0.
int widestPayloadArguments() {
    int widest = 0;
    for (const auto& t : syncedTables()) {
        if (t.kind != TableKind::Captured)
            continue;
        int members = 0;
        for (const auto& c : t.columns) {
            // Value and Json columns both count; only Excluded ones are left out. In invoices this
            // drops balance_iqd and the two sync columns, leaving 36 members.
            if (c.payload != PayloadRule::Excluded)
                ++members;
        }
        // json_object takes a name and a value for each member, hence the factor two: the 36
        // members of invoices need 72 arguments, and the 41 of day_closures need 82, which is the
        // maximum.
        widest = std::max(widest, 2 * members);
    }
    return widest;
}

}  // namespace velora::db
