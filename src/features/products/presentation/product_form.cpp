// The product form: one editor for a new or an existing product.
//
// States: filling (tabs, sheets) -> saving (a save, an adoption or the close
// after a pack correction; closing is ignored) -> either back to filling
// with the refusal shown at the top of the first tab, or the route ends.
// A new product is entered in three steps: only tabs up to m_reached open,
// and a tab's errors show once it is in m_tried. An existing product has
// every tab open and every error shown.

#include "features/products/presentation/show_product_form.h"

#include "core/providers/provider_container.h"
#include "core/session/permission_providers.h"
#include "core/session/session_providers.h"
#include "core/utils/async.h"
#include "data/catalogue/catalogue_providers.h"
#include "data/catalogue/product_editor_repository.h"
#include "data/pharmacy/pharmacy_profile_providers.h"
#include "data/session/repository_providers.h"
#include "domain/catalogue/catalogue_search.h"
#include "domain/catalogue/form_catalogue.h"
#include "domain/catalogue/generic_aliases.h"
#include "domain/catalogue/gs1.h"
#include "domain/catalogue/strength.h"
#include "domain/common/bidi_text.h"
#include "domain/common/digits.h"
#include "domain/common/iqd.h"
#include "kit/catalogue/product_form_seam.h"
#include "kit/editor/ev_buttons.h"
#include "kit/editor/ev_input.h"
#include "kit/editor/ev_palette.h"
#include "kit/editor/ev_parts.h"
#include "kit/editor/ev_shell.h"
#include "kit/modal/show_pos_modal.h"
#include "kit/overlay/overlay_route.h"
#include "kit/text/text_block.h"
#include "kit/theme/colour_roles.h"
#include "kit/theme/display_scale.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <map>

namespace velora {

namespace {

// Hand-overs that end the form's route instead of a result.
struct OpenOther {
    CatalogueItem item;
};
struct OpenSheet {
    CatalogueItem item;
};

struct Key {
    const char* key;
    int tab;
    const char16_t* review;
};
// The registry, in the order values are collected and reviewed.
constexpr Key kKeys[] = {
    {"price", 0, u"سعر البيع"},        {"cost", 0, u"سعر الشراء"},
    {"name", 0, u"الاسم التجاري"},     {"strength", 0, u"التركيز"},
    {"form", 0, u"الشكل الدوائي"},     {"barcodes", 1, u"الباركود"},
    {"category", 1, u"التصنيف"},       {"generic", 1, u"الاسم العلمي"},
    {"maker", 1, u"الشركة"},           {"aliases", 1, u"أسماء أخرى"},
    {"minQty", 2, u"الحد الأدنى"},     {"expiry", 2, u"التنبيه قبل الانتهاء"},
    {"strips", 0, u"أشرطة في العلبة"}, {"pills", 0, u"حبات في العلبة"},
    {"stripPrice", 0, u"سعر الشريط"},  {"piecePrice", 0, u"سعر الحبة"},
    {"rx", 2, u"يحتاج وصفة"},          {"ctrl", 2, u"مادة مراقَبة"},
    {"storage", 2, u"ظروف الحفظ"},     {"note", 2, u"ملاحظات"},
};
const char16_t* const kTabNames[] = {u"الأساسي", u"التعريف", u"المزيد"};

int tabOf(const QString& key) {
    for (const Key& k : kKeys) {
        if (key == QLatin1String(k.key))
            return k.tab;
    }
    return 0;
}

const QString kSupplies = QStringLiteral("مستلزمات طبية");

std::int64_t roundUp250(std::int64_t amount, std::int64_t strips) {
    const std::int64_t perStrip = (amount + strips - 1) / strips;
    return (perStrip + 249) / 250 * 250;
}

std::int64_t decimalOr(const QString& text, std::int64_t fallback) {
    bool ok = false;
    const qint64 v = text.trimmed().toLongLong(&ok);
    return ok ? v : fallback;
}

using Values = std::map<QString, QVariant>;

class ProductFormPage : public QWidget {
public:
    ProductFormPage(ProviderContainer& container, ProductFormOptions options)
        : m_container(container), m_existing(std::move(options.existing)) {
        setObjectName(QStringLiteral("productForm"));
        m_repository = container.read(productEditorRepositoryProvider);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        m_shell = new EvShell([this] { close(); }, [this](int i) { selectTab(i); });
        layout->addWidget(m_shell);
        buildInputs();
        buildPages();
        for (int i = 2; i >= 0; --i)
            m_shell->setBody(m_pages[i]);
        watchProviders();
        initialise(options.initialBarcode);
        connect(m_shell, &EvShell::dialogChanged, this, [this] { refresh(); });
        refresh();
    }

    // The frame's close request: close button, backdrop, Escape.
    void close() {
        if (m_saving)
            return;
        if (!changed().isEmpty()) {
            openSheet(QStringLiteral("leave"));
            return;
        }
        if (auto* route = OverlayRoute::of(this))
            route->dismiss();
    }

private:
    // ---- inputs -------------------------------------------------------------

    EvInput* input(const char* name, EvInputOptions options) {
        auto* in = new EvInput(std::move(options));
        in->setObjectName(QString::fromLatin1(name));
        connect(in->edit(), &QLineEdit::textChanged, this, [this] { refresh(); });
        return in;
    }

    void buildInputs() {
        const bool existing = m_existing.has_value();
        m_price = input("productFormPrice", {.placeholder = QStringLiteral("0"),
                                             .money = true,
                                             .kind = EvInputKind::price,
                                             .suffix = QStringLiteral("د.ع")});
        m_cost =
            input("productFormCost",
                  {.money = true, .kind = EvInputKind::suffixed, .suffix = QStringLiteral("د.ع")});
        m_name = new EvInput({.placeholder = QStringLiteral("Augmentin 1g"), .ltr = true});
        m_name->setObjectName(QStringLiteral("productFormName"));
        connect(m_name->edit(), &QLineEdit::textChanged, this, [this] { onNameChanged(); });
        m_strength = input("productFormStrength", {.ltr = true});
        connect(m_strength->edit(), &QLineEdit::textChanged, this, [this] {
            if (!m_settingStrength)
                m_strengthTouched = true;
        });
        m_strips = input("productFormStrips", {.digits = true, .kind = EvInputKind::suffixed});
        m_pills = input("productFormPills", {.digits = true, .kind = EvInputKind::suffixed});
        m_stripPrice =
            input("productFormStripPrice",
                  {.money = true, .kind = EvInputKind::suffixed, .suffix = QStringLiteral("د.ع")});
        m_piecePrice =
            input("productFormPiecePrice",
                  {.money = true, .kind = EvInputKind::suffixed, .suffix = QStringLiteral("د.ع")});
        m_barcode = new EvInput({.placeholder = QStringLiteral("اكتب الرمز"),
                                 .ltr = true,
                                 .mono = true,
                                 .onSubmitted = [this](const QString&) { addBarcode(); }});
        m_barcode->setObjectName(QStringLiteral("productFormBarcodeInput"));
        connect(m_barcode->edit(), &QLineEdit::textChanged, this, [this] {
            checkBarcode();
            refresh();
        });
        m_generic = input("productFormGeneric", {.ltr = true});
        m_maker = input("productFormMaker", {.ltr = true});
        m_aliases = input("productFormAliases", {.placeholder = QStringLiteral("GS، G.S، DNS")});
        m_minQty = input("productFormMinQty", {.digits = true, .kind = EvInputKind::suffixed});
        m_expiry =
            input("productFormExpiry",
                  {.digits = true, .kind = EvInputKind::suffixed, .suffix = QStringLiteral("يوم")});
        m_qty = new EvInput({.kind = EvInputKind::suffixed, .readOnly = true});
        m_qty->setObjectName(QStringLiteral("productFormQty"));
        m_note = input("productFormNote", {.placeholder = QStringLiteral("تظهر على بطاقة المادة")});
        m_minQty->setText(QStringLiteral("0"));
        m_expiry->setText(QStringLiteral("90"));
        (void)existing;
    }

    // ---- pages --------------------------------------------------------------

    QWidget* page(QVBoxLayout*& layout) {
        auto* w = new QWidget;
        layout = new QVBoxLayout(w);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(dpi(16));
        w->hide();
        return w;
    }
    // A slot whose content is rebuilt on refresh.
    QVBoxLayout* slot(QVBoxLayout* into, const char* name) {
        auto* w = new QWidget;
        w->setObjectName(QString::fromLatin1(name));
        auto* l = new QVBoxLayout(w);
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(dpi(12));
        into->addWidget(w);
        return l;
    }
    static void clear(QVBoxLayout* layout) {
        while (QLayoutItem* item = layout->takeAt(0)) {
            if (QWidget* w = item->widget()) {
                w->hide();
                w->setParent(nullptr);
                w->deleteLater();
            }
            delete item;
        }
    }

    void buildPages() {
        QVBoxLayout* l;
        // Tab 0
        m_pages[0] = page(l);
        m_errorSlot = slot(l, "productFormErrorSlot");
        // The price block.
        auto* priceBlock = new QWidget;
        auto* pb = new QVBoxLayout(priceBlock);
        pb->setContentsMargins(0, 0, 0, 0);
        pb->setSpacing(dpi(8));
        m_priceLabel = new EvField(QStringLiteral("سعر البيع"), m_price, true);
        pb->addWidget(m_priceLabel);
        m_priceLine = new QWidget;
        auto* pl = new QHBoxLayout(m_priceLine);
        pl->setContentsMargins(0, 0, 0, 0);
        m_priceLineText = new TextBlock(QString(), ev::text(ev::muted, 12));
        m_priceLineText->setObjectName(QStringLiteral("productFormPriceLine"));
        pl->addWidget(m_priceLineText, 1);
        m_margin = new EvMarginPill(0);
        pl->addWidget(m_margin);
        pb->addWidget(m_priceLine);
        m_costField = new EvField(QStringLiteral("سعر الشراء"), m_cost);
        pb->addWidget(m_costField);
        l->addWidget(priceBlock);
        l->addWidget(evSep());
        m_nameField = new EvField(QStringLiteral("الاسم التجاري"), m_name, true);
        l->addWidget(m_nameField);
        m_similarSlot = slot(l, "productFormSimilarSlot");
        m_strengthField = new EvField(QStringLiteral("التركيز"), m_strength);
        m_formRow = new EvPickRow(
            QStringLiteral("الشكل الدوائي"), [this] { openSheet(QStringLiteral("form")); }, true);
        m_formRow->setObjectName(QStringLiteral("productFormFormRow"));
        l->addWidget(evTwo(m_strengthField, m_formRow));
        // The pack box: persistent inputs, rebuilt chips and notes.
        m_packBox = new QWidget;
        m_packBox->setObjectName(QStringLiteral("productFormPack"));
        auto* pk = new QVBoxLayout(m_packBox);
        pk->setContentsMargins(0, 0, 0, 0);
        pk->setSpacing(dpi(12));
        pk->addWidget(evSep());
        pk->addWidget(evSub(QStringLiteral("الوحدات"), true));
        m_stripsField = new EvField(QStringLiteral("أشرطة في العلبة"), m_strips);
        m_pillsField = new EvField(QStringLiteral("حبات في العلبة"), m_pills);
        pk->addWidget(evTwo(m_stripsField, m_pillsField));
        m_chipsSlot = slot(pk, "productFormChipsSlot");
        m_stripPriceField = new EvField(QString(), m_stripPrice);
        m_piecePriceField = new EvField(QString(), m_piecePrice);
        m_levelPrices = evTwo(m_stripPriceField, m_piecePriceField);
        pk->addWidget(m_levelPrices);
        m_packNoteSlot = slot(pk, "productFormPackNoteSlot");
        l->addWidget(m_packBox);
        l->addStretch(1);

        // Tab 1
        m_pages[1] = page(l);
        l->setSpacing(dpi(14));
        auto* codes = new QWidget;
        auto* cl = new QVBoxLayout(codes);
        cl->setContentsMargins(0, 0, 0, 0);
        cl->setSpacing(dpi(6));
        cl->addWidget(evLabel(QStringLiteral("الباركود"), false,
                              QStringLiteral("يمكن إضافة أكثر من رمز، فالشركات تغيّر الباركود "
                                             "والعلب القديمة تبقى على الرف")));
        m_barcodeRows = new QVBoxLayout;
        m_barcodeRows->setSpacing(dpi(6));
        cl->addLayout(m_barcodeRows);
        auto* addRow = new QHBoxLayout;
        addRow->setSpacing(dpi(8));
        addRow->addWidget(m_barcode, 1);
        m_addBarcode = new EvSquareButton(EvGlyph::plus, nullptr, QStringLiteral("إضافة الباركود"));
        m_addBarcode->setObjectName(QStringLiteral("productFormBarcodeAdd"));
        addRow->addWidget(m_addBarcode);
        cl->addLayout(addRow);
        l->addWidget(codes);
        m_barcodeNoteSlot = slot(l, "productFormBarcodeNotes");
        m_categoryRow = new EvPickRow(QStringLiteral("التصنيف"),
                                      [this] { openSheet(QStringLiteral("category")); });
        m_categoryRow->setObjectName(QStringLiteral("productFormCategoryRow"));
        l->addWidget(m_categoryRow);
        l->addWidget(new EvField(QStringLiteral("الاسم العلمي"), m_generic));
        l->addWidget(new EvField(QStringLiteral("الشركة المصنعة"), m_maker));
        m_aliasesField = new EvField(QStringLiteral("أسماء أخرى"), m_aliases);
        l->addWidget(m_aliasesField);
        l->addStretch(1);

        // Tab 2
        m_pages[2] = page(l);
        m_minQtyField = new EvField(QStringLiteral("الحد الأدنى للتنبيه"), m_minQty);
        m_minQtyField->setHint(QStringLiteral("يظهر في نواقص المخزن وعلى بطاقة البيع"));
        auto* expiryField = new EvField(QStringLiteral("التنبيه قبل الانتهاء"), m_expiry);
        expiryField->setHint(QStringLiteral("يظهر في جرس التنبيهات، بالأيام"));
        l->addWidget(evTwo(m_minQtyField, expiryField));
        auto* qty = new QWidget;
        auto* ql = new QVBoxLayout(qty);
        ql->setContentsMargins(0, 0, 0, 0);
        ql->setSpacing(dpi(6));
        ql->addWidget(evLabel(QStringLiteral("الكمية الابتدائية")));
        ql->addWidget(m_qty);
        ql->addWidget(new TextBlock(QStringLiteral("تدخل من قائمة الشراء أو الرصيد الافتتاحي"),
                                    ev::text(ev::muted, 11.5)));
        l->addWidget(qty);
        l->addWidget(evSub(QStringLiteral("الصرف")));
        m_rx = new EvToggle(QStringLiteral("يحتاج وصفة طبية"),
                            QStringLiteral("يُنبَّه الكاشير عند إضافتها إلى الفاتورة"), false,
                            [this](bool v) {
                                m_rxOn = v;
                                refresh();
                            });
        m_rx->setObjectName(QStringLiteral("productFormRx"));
        m_ctrl = new EvToggle(QStringLiteral("مادة مراقَبة"),
                              QStringLiteral("تظهر بعلامة «مراقبة» ويُنبَّه الكاشير عند بيعها"), false,
                              [this](bool v) {
                                  m_controlled = v;
                                  refresh();
                              });
        m_ctrl->setObjectName(QStringLiteral("productFormCtrl"));
        l->addWidget(evToggles({m_rx, m_ctrl}));
        auto* storage = new QWidget;
        auto* sl = new QVBoxLayout(storage);
        sl->setContentsMargins(0, 0, 0, 0);
        sl->setSpacing(dpi(6));
        sl->addWidget(evLabel(QStringLiteral("ظروف الحفظ")));
        QList<EvChoice> choices;
        for (StorageCondition c : {StorageCondition::room, StorageCondition::cool,
                                   StorageCondition::refrigerated, StorageCondition::frozen}) {
            choices.append(
                {QVariant(storage_condition::wire(c)), storage_condition::label(c),
                 storage_condition::range(c).replace(QStringLiteral("°م"), QStringLiteral("°"))});
        }
        m_storageGrid = new EvChoiceGrid(choices, QVariant(), [this](const QVariant& v) {
            m_storage = storage_condition::fromWire(v.toString());
            refresh();
        });
        m_storageGrid->setObjectName(QStringLiteral("productFormStorage"));
        sl->addWidget(m_storageGrid);
        sl->addWidget(
            new TextBlock(QStringLiteral("المبرّد والمجمّد يظهران بعلامة ثلجية بجانب اسم المادة"),
                          ev::text(ev::muted, 11.5)));
        l->addWidget(storage);
        l->addWidget(new EvField(QStringLiteral("ملاحظات"), m_note));
        l->addStretch(1);
    }

    // ---- providers ----------------------------------------------------------

    void watchProviders() {
        m_container.listen(categoriesProvider, this,
                           [this](const AsyncValue<QList<CategorySummary>>& v) {
                               m_categories = v.valueOr(QList<CategorySummary>{});
                               refresh();
                           },
                           {.fireImmediately = true});
        m_container.listen(genericAliasesProvider, this,
                           [this](const AsyncValue<QList<GenericAliases>>& v) {
                               m_generics = v.valueOr(QList<GenericAliases>{});
                               refresh();
                           },
                           {.fireImmediately = true});
        m_container.listen(postingGateProvider, this,
                           [this](const PostingGate& gate) {
                               m_posting.reset();
                               if (const auto* c = std::get_if<PostingContext>(&gate))
                                   m_posting = *c;
                               refresh();
                           },
                           {.fireImmediately = true});
        m_container.listen(pieceMarginPctProvider, this,
                           [this](int margin) {
                               m_pieceMargin = margin;
                               refresh();
                           },
                           {.fireImmediately = true});
        m_container.listen(canProvider(Permission::manageProducts), this,
                           [this](bool v) {
                               m_canManage = v;
                               refresh();
                           },
                           {.fireImmediately = true});
        m_container.listen(canProvider(Permission::countStock), this,
                           [this](bool v) {
                               m_canCount = v;
                               refresh();
                           },
                           {.fireImmediately = true});
        m_container.listen(catalogueProvider, this,
                           [this](const AsyncValue<CatalogueList>& v) {
                               if (const auto* list = v.valueOrNull())
                                   m_catalogue = *list;
                               refresh();
                           },
                           {.fireImmediately = true});
    }

    // ---- initialisation -----------------------------------------------------

    void initialise(const std::optional<QString>& initialBarcode) {
        m_initialising = true;
        if (m_existing) {
            const CatalogueItem& item = *m_existing;
            loadBarcodes(item.id);
            loadLastCost(item.id);
            loadFields(item.id);
            m_name->setText(item.name);
            m_generic->setText(item.genericName.value_or(QString()));
            m_settingStrength = true;
            m_strength->setText(item.strength.value_or(QString()));
            m_settingStrength = false;
            const PackConfig pack = item.pack();
            const std::int64_t s = pack.stripsPerBox();
            if (s < 2) {
                m_price->setText(Iqd::format(item.defaultPriceIqd));
            } else {
                const std::int64_t a = item.boxPriceIqd.value_or(s * item.defaultPriceIqd);
                m_price->setText(Iqd::format(a));
                const std::int64_t suggested = a < 1 ? 0 : roundUp250(a, s);
                if (item.defaultPriceIqd != suggested)
                    m_stripPrice->setText(Iqd::format(item.defaultPriceIqd));
            }
            m_minQty->setText(QString::number(item.lowStockUnits / pack.piecesPerStrip()));
            if (s > 1)
                m_strips->setText(QString::number(s));
            if (pack.piecesPerStrip() > 1)
                m_pills->setText(QString::number(s * pack.piecesPerStrip()));
            if (item.piecePriceIqd)
                m_piecePrice->setText(Iqd::format(*item.piecePriceIqd));
            loadPackLock(item.id);
            m_expiry->setText(QString::number(item.expiryAlertDays));
            m_form = item.dosageForm;
            m_rxOn = item.requiresPrescription;
            m_controlled = item.isControlled;
            m_storage = item.storage;
            m_note->setText(item.notes.value_or(QString()));
            m_aliases->setText(item.searchAliases.value_or(QString()));
            m_reached = 2;
            m_tried = {0, 1, 2};
            m_formPicked = true;
            m_strengthTouched = true;
        } else {
            const QString code = initialBarcode.value_or(QString()).trimmed();
            if (!code.isEmpty())
                m_barcodes.append(code);
            m_fieldsLoaded = true;
        }
        if (m_strips->text().isEmpty())
            m_strips->setText(QStringLiteral("1"));
        if (m_pills->text().isEmpty())
            m_pills->setText(QStringLiteral("1"));
        const std::int64_t q = m_existing ? m_existing->qtyOnHand : 0;
        const PackConfig itemPack =
            m_existing ? m_existing->pack() : PackConfig(DosageForm::tablet, 1, 1);
        const std::int64_t p = itemPack.piecesPerStrip();
        m_wholeStrips = q % p == 0;
        m_qty->setText(m_wholeStrips ? QString::number(q / p) : itemPack.formatStock(q));
        m_initialising = false;
        m_orig = values();
    }

    void loadBarcodes(QString id) {
        QPointer<ProductFormPage> self(this);
        auto repo = m_repository;
        auto task = [](QPointer<ProductFormPage> self,
                       std::shared_ptr<ProductEditorRepository> repo, QString id) -> QCoro::Task<> {
            auto read = repo->barcodesFor(id);
            const auto codes = co_await std::move(read);
            if (!self)
                co_return;
            for (const auto& c : codes)
                self->m_barcodes.append(c.barcode);
            self->m_orig[QStringLiteral("barcodes")] =
                self->effectiveBarcodes().join(QLatin1Char('\n'));
            self->refresh();
        };
        runUnawaited(task(self, repo, id));
    }

    // The last known cost, read once, when the person has not typed one yet.
    void loadLastCost(QString id) {
        auto applied = std::make_shared<bool>(false);
        m_container.listen(
            lastPurchaseCostProvider(id), this,
            [this, applied](const AsyncValue<std::optional<UnitCost>>& value) {
                const auto* cost = value.valueOrNull();
                if (*applied || value.isLoading() || !cost)
                    return;
                *applied = true;
                if (!*cost || !m_cost->text().trimmed().isEmpty())
                    return;
                const PackConfig pack = m_existing->pack();
                const std::int64_t f = pack.stripsPerBox() >= 2
                                           ? pack.stripsPerBox() * pack.piecesPerStrip()
                                           : pack.piecesPerStrip();
                m_cost->setText(Iqd::format((*cost)->scaledTo(f)));
                m_orig[QStringLiteral("cost")] = QVariant::fromValue<qint64>(costIqd());
                refresh();
            },
            {.fireImmediately = true});
    }

    void loadPackLock(QString id) {
        auto task = [](QPointer<ProductFormPage> self,
                       std::shared_ptr<ProductEditorRepository> repo, QString id) -> QCoro::Task<> {
            auto read = repo->hasStockHistory(id);
            const bool locked = co_await std::move(read);
            if (self && locked) {
                self->m_packLocked = true;
                self->refresh();
            }
        };
        runUnawaited(task(QPointer<ProductFormPage>(this), m_repository, id));
    }

    // The stored maker and category, so that saving never clears them unseen.
    void loadFields(QString id) {
        auto task = [](QPointer<ProductFormPage> self,
                       std::shared_ptr<ProductEditorRepository> repo, QString id) -> QCoro::Task<> {
            auto read = repo->editorFields(id);
            const auto fields = co_await std::move(read);
            if (!self)
                co_return;
            if (fields) {
                if (self->m_maker->text().isEmpty())
                    self->m_maker->setText(fields->manufacturer.value_or(QString()));
                self->m_categoryId = fields->categoryId;
                self->m_orig[QStringLiteral("maker")] = self->m_maker->text().trimmed();
                self->m_orig[QStringLiteral("category")] =
                    fields->categoryId ? QVariant(*fields->categoryId) : QVariant();
            }
            self->m_fieldsLoaded = true;
            self->refresh();
        };
        runUnawaited(task(QPointer<ProductFormPage>(this), m_repository, id));
    }

    // ---- values -------------------------------------------------------------

    static std::int64_t money(const EvInput* in) { return tryParseDigits(in->text()).value_or(0); }
    static std::optional<std::int64_t> optionalMoney(const EvInput* in) {
        if (in->text().trimmed().isEmpty())
            return std::nullopt;
        return tryParseDigits(in->text());
    }
    static std::int64_t count(const EvInput* in) {
        const auto v = tryParseDigits(in->text());
        return v && *v >= 1 ? *v : 1;
    }
    std::int64_t costIqd() const { return money(m_cost); }
    std::int64_t priceIqd() const { return money(m_price); }

    std::int64_t piecesPerStripOf(std::int64_t strips) const {
        const auto v = tryParseDigits(m_pills->text());
        const std::int64_t pieces = v && *v >= 1 ? *v : 1;
        if (strips == 1)
            return pieces;
        return std::max<std::int64_t>(1, pieces / strips);
    }

    bool isSupply() const {
        if (!m_categoryId)
            return false;
        for (const auto& c : m_categories) {
            if (c.id == *m_categoryId)
                return c.name.trimmed() == kSupplies;
        }
        return false;
    }
    DosageForm storedForm() const {
        if (isSupply())
            return DosageForm::device;
        return m_form.value_or(DosageForm::tablet);
    }
    PackConfig pack() const {
        const std::int64_t s = count(m_strips);
        return PackConfig(storedForm(), s, piecesPerStripOf(s));
    }

    QStringList effectiveBarcodes() const {
        QStringList out = m_barcodes;
        const QString typed = m_barcode->text().trimmed();
        if (!typed.isEmpty() && !out.contains(typed))
            out.append(typed);
        return out;
    }

    std::int64_t stripIqd(const PackConfig& p) const {
        if (p.stripsPerBox() < 2)
            return priceIqd();
        if (!m_stripPrice->text().trimmed().isEmpty())
            return money(m_stripPrice);
        return suggestedStrip(p);
    }
    std::int64_t suggestedStrip(const PackConfig& p) const {
        const std::int64_t price = priceIqd();
        if (price < 1)
            return 0;
        return p.stripsPerBox() > 1 ? roundUp250(price, p.stripsPerBox()) : price;
    }
    std::optional<double> margin() const {
        const std::int64_t price = priceIqd();
        const std::int64_t cost = costIqd();
        if (price < 1 || cost < 1)
            return std::nullopt;
        return std::round(1000.0 * double(price - cost) / double(price)) / 10.0;
    }
    std::optional<QString> piecesProblem(const PackConfig& p) const {
        const std::int64_t s = p.stripsPerBox();
        if (!p.sellsByStrip() || s <= 1)
            return std::nullopt;
        const auto pieces = tryParseDigits(m_pills->text());
        if (pieces && *pieces > 1 && *pieces % s != 0)
            return QStringLiteral("عدد الحبات في العلبة لا ينقسم على عدد الأشرطة (") +
                   QString::number(s) + QStringLiteral(")");
        return std::nullopt;
    }

    Values values() const {
        Values v;
        auto text = [](const EvInput* in) { return QVariant(in->text().trimmed()); };
        v["price"] = QVariant::fromValue<qint64>(priceIqd());
        v["cost"] = QVariant::fromValue<qint64>(costIqd());
        v["name"] = text(m_name);
        v["strength"] = text(m_strength);
        v["form"] = m_form ? QVariant(dosage_form::wire(*m_form)) : QVariant();
        v["barcodes"] = effectiveBarcodes().join(QLatin1Char('\n'));
        v["category"] = m_categoryId ? QVariant(*m_categoryId) : QVariant();
        v["generic"] = text(m_generic);
        v["maker"] = text(m_maker);
        v["aliases"] = text(m_aliases);
        v["minQty"] = QVariant::fromValue<qint64>(decimalOr(m_minQty->text(), 0));
        v["expiry"] = QVariant::fromValue<qint64>(decimalOr(m_expiry->text(), 90));
        v["strips"] = QVariant::fromValue<qint64>(count(m_strips));
        v["pills"] = QVariant::fromValue<qint64>(count(m_pills));
        const auto strip = optionalMoney(m_stripPrice);
        v["stripPrice"] = strip ? QVariant::fromValue<qint64>(*strip) : QVariant();
        const auto piece = optionalMoney(m_piecePrice);
        v["piecePrice"] = piece ? QVariant::fromValue<qint64>(*piece) : QVariant();
        v["rx"] = m_rxOn;
        v["ctrl"] = m_controlled;
        v["storage"] = storage_condition::wire(m_storage);
        v["note"] = text(m_note);
        return v;
    }

    QStringList changed() const {
        const Values now = values();
        QStringList keys;
        for (const Key& k : kKeys) {
            const QString key = QString::fromLatin1(k.key);
            const auto a = now.find(key);
            const auto b = m_orig.find(key);
            const QVariant before = b == m_orig.end() ? QVariant() : b->second;
            if (a->second != before)
                keys.append(key);
        }
        return keys;
    }

    ProductDraft draft() const {
        const PackConfig p = pack();
        ProductDraft d;
        d.name = m_name->text();
        d.dosageForm = storedForm();
        d.stripPriceIqd = stripIqd(p);
        d.genericName = m_generic->text();
        d.manufacturer = m_maker->text();
        d.strength = m_strength->text();
        d.categoryId = m_categoryId;
        d.barcodes = effectiveBarcodes();
        d.lowStockUnits = decimalOr(m_minQty->text(), 0) * p.piecesPerStrip();
        d.expiryAlertDays = int(decimalOr(m_expiry->text(), 90));
        d.requiresPrescription = m_rxOn;
        d.isControlled = m_controlled;
        d.storage = m_storage;
        d.notes = m_note->text();
        d.stripsPerBox = p.stripsPerBox();
        d.piecesPerStrip = p.piecesPerStrip();
        d.boxPriceIqd = p.stripsPerBox() >= 2 ? std::optional(priceIqd()) : std::nullopt;
        d.piecePriceIqd = p.piecesPerStrip() >= 2 ? optionalMoney(m_piecePrice) : std::nullopt;
        d.searchAliases = m_aliases->text();
        d.referenceCostIqd = costIqd();
        if (m_existing) {
            // What the person did not touch stays as stored.
            const QStringList keys = changed();
            d.keep.lowStock = !keys.contains(QStringLiteral("minQty"));
            d.keep.referenceCost = !keys.contains(QStringLiteral("cost"));
            d.keep.boxPrice = !keys.contains(QStringLiteral("price")) && !m_existing->boxPriceIqd;
        }
        return d;
    }

    std::optional<QString> packProblem() const {
        const PackConfig p = pack();
        if (auto problem = piecesProblem(p))
            return problem;
        return draft().packProblem();
    }

    std::map<QString, QString> errors() const {
        std::map<QString, QString> e;
        if (m_name->text().trimmed().isEmpty())
            e["name"] = QStringLiteral("الاسم مطلوب");
        if (priceIqd() < 1)
            e["price"] = QStringLiteral("أدخل سعر البيع");
        if (!m_form && !isSupply())
            e["form"] = QStringLiteral("اختر الشكل الدوائي");
        if (auto problem = packProblem())
            e["pills"] = *problem;
        if (m_clash) {
            e["barcodes"] =
                QStringLiteral("هذا الباركود مسجّل على «") + m_clash->name + QStringLiteral("»");
        } else {
            // A typed code that was never added is saved too: it must be
            // readable like every listed one.
            const QString typed = m_barcode->text().trimmed();
            if (!typed.isEmpty() && !m_barcodes.contains(typed)) {
                if (auto problem = barcodeLinkProblem(typed))
                    e["barcodes"] = *problem;
            }
        }
        return e;
    }
    static bool errIn(const std::map<QString, QString>& e, int tab) {
        for (const auto& [key, _] : e) {
            if (tabOf(key) == tab)
                return true;
        }
        return false;
    }
    std::optional<QString> visible(const std::map<QString, QString>& e, const char* key) const {
        const auto it = e.find(QString::fromLatin1(key));
        if (it == e.end() || !m_tried.contains(tabOf(it->first)))
            return std::nullopt;
        return it->second;
    }

    std::optional<QString> categoryName() const {
        if (!m_categoryId)
            return std::nullopt;
        for (const auto& c : m_categories) {
            if (c.id == *m_categoryId)
                return c.name;
        }
        return std::nullopt;
    }

    bool gateOpen() const { return m_posting.has_value(); }
    bool mayCorrectPack() const { return m_canManage && m_canCount; }

    // ---- refresh ------------------------------------------------------------

    void refresh() {
        if (m_initialising || m_refreshing)
            return;
        m_refreshing = true;
        const auto e = errors();
        const QStringList keys = changed();
        const bool isNew = !m_existing;
        const PackConfig p = pack();
        const std::int64_t s = p.stripsPerBox();
        const std::int64_t pp = p.piecesPerStrip();
        const QString stripName = p.nameOf(PackLevel::strip);
        const QString pieceName = p.pieceName();
        const bool topIsBox = p.nameOf(p.levels().first()) == QStringLiteral("علبة");

        m_shell->setTitles(
            isNew ? QStringLiteral("مادة جديدة") : QStringLiteral("تعديل المادة"),
            isNew ? QStringLiteral("الكمية تدخل لاحقاً من قائمة الشراء") : m_existing->name, !isNew);
        QList<EvTab> tabs;
        for (int i = 0; i < 3; ++i) {
            EvTab t;
            t.label = QString::fromUtf16(kTabNames[i]);
            t.locked = i > m_reached;
            t.stepped = isNew;
            t.done = isNew && i < m_reached && !errIn(e, i);
            t.error = m_tried.contains(i) && errIn(e, i);
            bool tabChanged = false;
            for (const QString& k : keys)
                tabChanged = tabChanged || tabOf(k) == i;
            t.changed = !isNew && tabChanged;
            tabs.append(t);
        }
        m_shell->tabs()->setTabs(tabs, m_tab);
        m_shell->setBody(m_pages[m_tab]);

        // Tab 0.
        clear(m_errorSlot);
        if (m_error) {
            EvNote* note;
            if (m_nameClash) {
                const auto target = *m_nameClash;
                note = new EvNote(QStringLiteral("«") + isolate(target.name) +
                                      QStringLiteral("» موجودة مسبقاً. إن كان هذا باركوداً جديداً "
                                                     "لها، أضفه إليها بدل إنشاء مادة ثانية بالاسم "
                                                     "نفسه."),
                                  true, QStringLiteral("أضف الباركود إليها"),
                                  !m_saving && gateOpen() ? std::function<void()>([this, target] {
                                      adopt(target.id, target.name);
                                  })
                                                          : std::function<void()>());
            } else {
                note = new EvNote(*m_error, true);
            }
            note->setObjectName(QStringLiteral("productFormError"));
            m_errorSlot->addWidget(note);
            (note)->show();
        }
        m_errorSlot->parentWidget()->setVisible(m_error.has_value());
        m_priceLabel->setLabel(topIsBox ? QStringLiteral("سعر بيع العلبة")
                                        : QStringLiteral("سعر البيع"));
        const auto priceError = visible(e, "price");
        m_price->setInvalid(priceError.has_value());
        m_margin->hide();
        if (priceError) {
            m_priceLineText->setStyle(ev::text(ev::error, 12, 700));
            m_priceLineText->setText(*priceError);
        } else if (costIqd() > 0) {
            m_priceLineText->setStyle(ev::text(ev::muted, 12));
            m_priceLineText->setText(
                (isNew ? QStringLiteral("الكلفة ") : QStringLiteral("آخر كلفة ")) +
                Iqd::format(costIqd()));
            if (const auto m = margin()) {
                m_margin->setPercent(*m);
                m_margin->show();
            }
        } else {
            m_priceLineText->setStyle(ev::text(ev::muted, 12));
            m_priceLineText->setText(QStringLiteral("الكلفة تأتي مع أول قائمة شراء"));
        }
        m_costField->setLabel(topIsBox ? QStringLiteral("سعر شراء العلبة")
                                       : QStringLiteral("سعر الشراء"));
        m_costField->setHint(
            isNew ? QStringLiteral("يُحفظ كسعر مبدئي يُملأ به الرصيد الافتتاحي وقوائم الشراء")
                  : QStringLiteral("آخر كلفة معروفة — تتحدّث مع كل قائمة شراء"));
        m_nameField->setError(visible(e, "name"));
        m_name->setInvalid(visible(e, "name").has_value());
        refreshSimilar();
        m_formRow->setVisible(!isSupply());
        m_formRow->setValue(m_form
                                ? std::optional(dosage_form::catalogue().entryOf(*m_form).label())
                                : std::nullopt);
        m_formRow->setError(visible(e, "form"));
        m_packBox->setVisible(m_form.has_value() || isSupply());
        refreshPack(p, s, pp, stripName, pieceName);

        // Tab 1.
        clear(m_barcodeRows);
        for (int i = 0; i < m_barcodes.size(); ++i) {
            const QString code = m_barcodes[i];
            auto* row = new EvBarcodeRow(code, i == 0, [this, code] { removeBarcode(code); });
            m_barcodeRows->addWidget(row);
            (row)->show();
        }
        m_barcode->setInvalid(m_clash.has_value() || m_barcodeProblem.has_value() ||
                              visible(e, "barcodes").has_value());
        if (!m_barcode->text().trimmed().isEmpty() && !m_clash)
            m_addBarcode->setOnTap([this] { addBarcode(); });
        else
            m_addBarcode->setOnTap(nullptr);
        clear(m_barcodeNoteSlot);
        if (m_barcodeProblem) {
            auto* note = new EvNote(
                *m_barcodeProblem + QStringLiteral(" — لم يُضف. أعد المسح أو اكتب الرقم المطبوع."),
                true);
            note->setObjectName(QStringLiteral("productFormBarcodeProblem"));
            m_barcodeNoteSlot->addWidget(note);
            (note)->show();
        } else if (const auto problem = visible(e, "barcodes"); problem && !m_clash) {
            auto* note = new EvNote(*problem + QStringLiteral(" — لن يُحفظ هذا الرمز."), true);
            note->setObjectName(QStringLiteral("productFormBarcodeProblem"));
            m_barcodeNoteSlot->addWidget(note);
            (note)->show();
        }
        if (m_clash) {
            const auto owner = ownerItem();
            auto* note = new EvNote(
                QStringLiteral("هذا الباركود مسجّل على «") + m_clash->name + QStringLiteral("»."),
                true, owner ? QStringLiteral("فتح المادة") : QString(),
                owner ? std::function<void()>([this] { openOwner(); }) : std::function<void()>());
            note->setObjectName(QStringLiteral("productFormClashNote"));
            m_barcodeNoteSlot->addWidget(note);
            (note)->show();
        }
        m_barcodeNoteSlot->parentWidget()->setVisible(m_barcodeNoteSlot->count() > 0);
        m_categoryRow->setValue(categoryName());
        m_aliasesField->setHint(aliasHint());

        // Tab 2.
        m_minQty->setSuffix(stripName);
        m_qty->setSuffix(m_wholeStrips ? stripName : QString());
        m_rx->setValue(m_rxOn);
        m_ctrl->setValue(m_controlled);
        m_storageGrid->setSelected(QVariant(storage_condition::wire(m_storage)));
        m_storageGrid->setColumns(m_shell->isDialog() ? 4 : 2);

        refreshFooter(e, keys);
        m_shell->setToast(m_flash);
        m_refreshing = false;
    }

    void refreshPack(const PackConfig& p, std::int64_t s, std::int64_t pp, const QString& stripName,
                     const QString& pieceName) {
        const bool byStrip = p.sellsByStrip();
        m_pillsField->setVisible(byStrip);
        m_stripsField->setLabel(byStrip ? QStringLiteral("أشرطة في العلبة")
                                        : QStringLiteral("العدد في العلبة"));
        m_strips->setSuffix(byStrip ? QStringLiteral("شريط") : pieceName);
        m_pills->setSuffix(pieceName);
        m_strips->setReadOnly(m_packLocked);
        m_pills->setReadOnly(m_packLocked);
        if (m_packLocked) {
            m_stripsField->setHint(std::nullopt);
            m_pillsField->setHint(std::nullopt);
        } else if (byStrip) {
            m_stripsField->setHint(QStringLiteral("يفتح البيع والشراء بالعلبة · 1 = بلا علبة"));
            m_pillsField->setHint(s > 1
                                      ? QStringLiteral("كما على العلبة — تُقسم على الأشرطة · ") +
                                            QString::number(s) + QStringLiteral(" = لا تُباع بالحبة")
                                      : QStringLiteral("كما على العلبة · 1 = لا تُباع بالحبة"));
        } else {
            m_stripsField->setHint(QStringLiteral("يُباع بالعلبة أو ب") + pieceName +
                                   QStringLiteral(" واحدة · 1 = العلبة وحدة واحدة"));
        }
        m_pillsField->setError(packProblem());
        m_pills->setInvalid(packProblem().has_value());
        clear(m_chipsSlot);
        QList<EvUnitChip> chips;
        if (byStrip && s > 1)
            chips.append({QStringLiteral("علبة"), s, QStringLiteral("شريط")});
        if ((byStrip && pp > 1) || (!byStrip && s * pp > 1))
            chips.append({QStringLiteral("علبة"), s * pp, pieceName});
        if (!chips.isEmpty())
            m_chipsSlot->addWidget(evUnitChips(chips));
        for (int i = 0; i < m_chipsSlot->count(); ++i)
            m_chipsSlot->itemAt(i)->widget()->show();
        m_chipsSlot->parentWidget()->setVisible(!chips.isEmpty());
        m_levelPrices->setVisible(s > 1 || pp > 1);
        m_stripPriceField->setVisible(s > 1);
        m_piecePriceField->setVisible(pp > 1);
        const std::int64_t price = priceIqd();
        m_stripPriceField->setLabel(QStringLiteral("سعر ال") + stripName);
        const std::int64_t suggested = suggestedStrip(p);
        m_stripPrice->setPlaceholder(price >= 1 ? Iqd::format(suggested) : QString());
        m_stripPriceField->setHint(
            price < 1 ? QStringLiteral("فارغ = سعر العلبة ÷ عدد الأشرطة، مقرّبة لأعلى 250")
                      : QStringLiteral("فارغ = ") + Iqd::format(suggested) + QStringLiteral(" (") +
                            Iqd::format(price) + QStringLiteral(" ÷ ") + QString::number(s) +
                            QStringLiteral("، مقرّبة لأعلى 250)"));
        m_piecePriceField->setLabel(QStringLiteral("سعر ال") + pieceName);
        const std::int64_t piece = suggestPiecePrice(m_pieceMargin, pp, stripIqd(p));
        m_piecePrice->setPlaceholder(price >= 1 ? Iqd::format(piece) : QString());
        m_piecePriceField->setHint(QStringLiteral("فارغ = المقترح بهامش ") +
                                   QString::number(m_pieceMargin) +
                                   QStringLiteral("% — ليس سعر الشريط ÷ العدد"));
        clear(m_packNoteSlot);
        if (m_packLocked) {
            auto* note = new EvNote(
                QStringLiteral(
                    "العدد في العلبة والشريط ثابت بعد أول حركة مخزنية: المخزون يُعدّ بال") +
                    pieceName +
                    QStringLiteral(". إن كان خطأً أو غيّرت الشركة التعبئة، صحّحه — يُعاد حساب الرصيد "
                                   "والكلفة معه."),
                false, mayCorrectPack() ? QStringLiteral("تصحيح التعبئة") : QString(),
                mayCorrectPack() && !m_saving
                    ? std::function<void()>([this] { openSheet(QStringLiteral("pack")); })
                    : std::function<void()>());
            note->setObjectName(QStringLiteral("productFormPackNote"));
            m_packNoteSlot->addWidget(note);
            (note)->show();
        }
        m_packNoteSlot->parentWidget()->setVisible(m_packLocked);
    }

    // The footer's buttons are built again only when its shape changes (the
    // tab, the layout), so that the focus stays on them while values change.
    void refreshFooter(const std::map<QString, QString>& e, const QStringList& keys) {
        const bool dialog = m_shell->isDialog();
        const QString shape = QStringLiteral("%1|%2|%3")
                                  .arg(m_existing ? 1 : 0)
                                  .arg(m_existing ? 0 : m_tab)
                                  .arg(dialog ? 1 : 0);
        if (shape != m_footerShape) {
            m_footerShape = shape;
            const bool hadFocus = m_footer && m_footer->isAncestorOf(QApplication::focusWidget());
            auto* footer = new QWidget;
            auto* row = new QHBoxLayout(footer);
            row->setContentsMargins(0, 0, 0, 0);
            row->setSpacing(dpi(8));
            m_back = nullptr;
            if (!m_existing && m_tab > 0) {
                m_back = new EvGhostButton(QStringLiteral("السابق"), nullptr);
                m_back->setObjectName(QStringLiteral("productFormBack"));
            }
            const bool last = m_existing || m_tab == 2;
            m_primary = new EvSaveButton(QString(), nullptr, std::nullopt, std::nullopt);
            m_primary->setObjectName(last ? QStringLiteral("productFormSave")
                                          : QStringLiteral("productFormNext"));
            m_primary->setDefault(true);
            if (dialog) {
                row->addStretch(1);
                if (m_back)
                    row->addWidget(m_back);
                m_primary->setMinimumWidth(dpi(m_existing ? 240 : 200));
                m_primary->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
                row->addWidget(m_primary);
            } else if (m_existing) {
                row->addWidget(m_primary, 1);
            } else {
                row->addWidget(evButtonPair(m_back, m_primary), 1);
            }
            m_shell->setFooter(footer);
            footer->show();
            m_footer = footer;
            if (hadFocus)
                m_primary->setFocus();
        }
        if (m_back) {
            m_back->setOnTap(m_saving ? std::function<void()>() : std::function<void()>([this] {
                m_tab -= 1;
                refresh();
            }));
        }
        if (m_existing) {
            QString caption;
            if (!e.empty())
                caption = QStringLiteral("أكمل الحقول المطلوبة");
            else if (!keys.isEmpty())
                caption =
                    QStringLiteral("حفظ (") + QString::number(keys.size()) + QStringLiteral(")");
            else
                caption = QStringLiteral("لا توجد تعديلات");
            const bool enabled =
                e.empty() && !keys.isEmpty() && !m_saving && gateOpen() && m_fieldsLoaded;
            m_primary->setLabel(caption);
            m_primary->setGlyphs(EvGlyph::check, std::nullopt);
            m_primary->setOnTap(
                enabled ? std::function<void()>([this] { openSheet(QStringLiteral("confirm")); })
                        : std::function<void()>());
        } else if (m_tab < 2) {
            m_primary->setLabel(QStringLiteral("التالي: ") +
                                QString::fromUtf16(kTabNames[m_tab + 1]));
            m_primary->setGlyphs(std::nullopt, EvGlyph::chevL);
            m_primary->setOnTap([this] { next(); });
        } else {
            m_primary->setLabel(m_saving ? QStringLiteral("جارٍ الحفظ…")
                                         : QStringLiteral("حفظ المادة"));
            m_primary->setGlyphs(EvGlyph::check, std::nullopt);
            m_primary->setOnTap(!m_saving && gateOpen()
                                    ? std::function<void()>([this] { finish(); })
                                    : std::function<void()>());
        }
    }

    // ---- similar products and codes of others -------------------------------

    std::optional<CatalogueItem> ownerItem() const {
        if (!m_clash)
            return std::nullopt;
        for (const auto& item : m_catalogue) {
            if (item.id == m_clash->productId)
                return item;
        }
        return std::nullopt;
    }

    static QString packLine(const PackConfig& p) {
        if (!p.offers(PackLevel::box))
            return {};
        if (p.sellsByStrip())
            return QStringLiteral("علبة: ") + QString::number(p.stripsPerBox()) + QLatin1Char(' ') +
                   p.nameOf(PackLevel::strip) + QStringLiteral(" × ") +
                   QString::number(p.piecesPerStrip()) + QLatin1Char(' ') + p.pieceName();
        return QStringLiteral("علبة: ") + QString::number(p.stripsPerBox() * p.piecesPerStrip()) +
               QLatin1Char(' ') + p.pieceName();
    }
    static QString identity(const CatalogueItem& item) {
        QStringList parts;
        const QString strength = item.strength.value_or(QString()).trimmed();
        if (!strength.isEmpty())
            parts.append(strength);
        const QString line = packLine(item.pack());
        if (!line.isEmpty())
            parts.append(line);
        if (parts.isEmpty())
            return {};
        return QStringLiteral(" (") + joinIsolated(parts) + QStringLiteral(")");
    }

    void refreshSimilar() {
        clear(m_similarSlot);
        CatalogueList items;
        if (!m_existing && m_name->text() != m_hiddenFor)
            items = similarProducts(m_catalogue, m_name->text());
        const bool show = !items.isEmpty();
        m_similarSlot->parentWidget()->setVisible(show);
        if (!show)
            return;
        const bool hasCodes = !effectiveBarcodes().isEmpty();
        auto* box = new QWidget;
        box->setObjectName(QStringLiteral("productFormSimilar"));
        box->setAttribute(Qt::WA_StyledBackground);
        box->setStyleSheet(
            QStringLiteral("#productFormSimilar { background: %1; border-radius: 12px; }")
                .arg(cssColour(T::orangeSoft)));
        auto* l = new QVBoxLayout(box);
        l->setContentsMargins(dpi(12), dpi(10), dpi(12), dpi(10));
        l->setSpacing(dpi(6));
        auto* head = new QHBoxLayout;
        head->addWidget(
            new TextBlock(hasCodes ? QStringLiteral("مواد موجودة بأسماء قريبة — إن كانت إحداها هي "
                                                    "نفسها فاربط الباركود بها بدل إضافة مادة ثانية")
                                   : QStringLiteral("مواد موجودة بأسماء قريبة — إن كانت إحداها هي "
                                                    "نفسها فافتحها بدل إضافة مادة ثانية"),
                          ev::text(ev::body, 12.5, 700)),
            1);
        auto* hide = new HoverButton([this] {
            m_hiddenFor = m_name->text();
            refresh();
        });
        hide->setObjectName(QStringLiteral("productFormSimilarHide"));
        hide->setAccessibleName(QStringLiteral("إخفاء"));
        auto* hl = new QHBoxLayout(hide);
        hl->setContentsMargins(dpi(4), dpi(2), dpi(4), dpi(2));
        auto* hideText =
            new TextBlock(QStringLiteral("إخفاء"), ev::text(ev::primaryText, 12.5, 800));
        hideText->setSingleLine(true);
        hl->addWidget(hideText);
        head->addWidget(hide, 0, Qt::AlignTop);
        l->addLayout(head);
        for (const auto& item : items) {
            const CatalogueItem copy = item;
            auto* row = new HoverButton(
                m_saving ? std::function<void()>()
                         : std::function<void()>([this, copy] { pickSuggestion(copy); }));
            row->setObjectName(QStringLiteral("productFormSimilarRow"));
            row->setAccessibleName(item.name);
            row->setPainter([](QPainter& p, const QRectF& r, const HoverButton::Look& look) {
                if (look.hover > 0) {
                    p.setRenderHint(QPainter::Antialiasing);
                    p.setPen(Qt::NoPen);
                    QColor c = T::white;
                    c.setAlphaF(0.7 * look.hover);
                    p.setBrush(c);
                    p.drawRoundedRect(r, dp(10), dp(10));
                }
            });
            auto* rl = new QHBoxLayout(row);
            rl->setContentsMargins(dpi(8), dpi(6), dpi(8), dpi(6));
            auto* texts = new QVBoxLayout;
            texts->setSpacing(dpi(2));
            auto* name = new TextBlock(item.name, ev::text(ev::ink, 14, 700));
            name->setSingleLine(true);
            name->setLtr(true);
            name->setAlign(TextBlock::Align::start);
            texts->addWidget(name);
            QStringList facts;
            const QString strength = item.strength.value_or(QString()).trimmed();
            if (!strength.isEmpty())
                facts.append(strength);
            const QString line = packLine(item.pack());
            if (!line.isEmpty())
                facts.append(line);
            facts.append(QStringLiteral("المخزون ") + item.pack().formatStock(item.qtyOnHand));
            auto* factLine =
                new TextBlock(facts.join(QStringLiteral(" · ")), ev::text(ev::muted, 12));
            factLine->setSingleLine(true);
            texts->addWidget(factLine);
            rl->addLayout(texts, 1);
            auto* action =
                new TextBlock(hasCodes ? QStringLiteral("ربط الباركود") : QStringLiteral("فتح"),
                              ev::text(ev::primaryText, 12.5, 800));
            action->setSingleLine(true);
            rl->addWidget(action);
            l->addWidget(row);
        }
        m_similarSlot->addWidget(box);
        (box)->show();
    }

    void checkBarcode() {
        if (m_barcodeProblem)
            m_barcodeProblem.reset();
        const QString code = m_barcode->text();
        const int ticket = ++m_lookup;
        auto task = [](QPointer<ProductFormPage> self,
                       std::shared_ptr<ProductEditorRepository> repo, QString code,
                       int ticket) -> QCoro::Task<> {
            auto read = repo->ownerOf(code);
            const auto owner = co_await std::move(read);
            // Only the lookup of the text now in the input counts.
            if (!self || ticket != self->m_lookup)
                co_return;
            if (owner && !(self->m_existing && owner->productId == self->m_existing->id))
                self->m_clash = owner;
            else
                self->m_clash.reset();
            self->refresh();
        };
        runUnawaited(task(QPointer<ProductFormPage>(this), m_repository, code, ticket));
    }

    void addBarcode() {
        const QString code = m_barcode->text().trimmed();
        if (code.isEmpty() || m_clash || m_barcodes.contains(code))
            return;
        if (auto problem = barcodeLinkProblem(code)) {
            refresh();
            m_barcodeProblem = problem;
            refresh();
            return;
        }
        m_barcodes.append(code);
        m_barcode->edit()->clear();
        refresh();
    }

    void removeBarcode(const QString& code) {
        const QString name = m_name->text().trimmed();
        PosConfirmOptions options;
        options.subtitle = name;
        options.consequence = QStringLiteral("العلب التي تحمل هذا الرمز لن تُقرأ بعد الآن.");
        QPointer<ProductFormPage> self(this);
        showPosConfirm(
            this,
            QStringLiteral("سيُحذف الرمز ") + isolate(code) + QStringLiteral(" من هذه المادة."),
            QStringLiteral("حذف"), QStringLiteral("حذف الباركود؟"), options,
            [self, code](std::optional<bool> ok) {
                if (!self || ok != true)
                    return;
                self->m_barcodes.removeAll(code);
                self->refresh();
            });
    }

    void openOwner() {
        const auto owner = ownerItem();
        if (!owner)
            return;
        PosConfirmOptions options;
        options.tone = PosModalTone::orange;
        QPointer<ProductFormPage> self(this);
        const CatalogueItem item = *owner;
        showPosConfirm(this, QStringLiteral("سيُغلق هذا النموذج، وما لم يُحفظ فيه لن يبقى."),
                       QStringLiteral("فتح"),
                       QStringLiteral("فتح «") + item.name + QStringLiteral("»؟"), options,
                       [self, item](std::optional<bool> ok) {
                           if (!self || ok != true)
                               return;
                           if (auto* route = OverlayRoute::of(self))
                               route->closeWith(OpenOther{item});
                       });
    }

    void pickSuggestion(const CatalogueItem& item) {
        const QStringList codes = effectiveBarcodes();
        QPointer<ProductFormPage> self(this);
        PosConfirmOptions options;
        options.tone = PosModalTone::orange;
        if (codes.isEmpty()) {
            showPosConfirm(this, QStringLiteral("سيُغلق هذا النموذج، وما لم يُحفظ فيه لن يبقى."),
                           QStringLiteral("فتح"),
                           QStringLiteral("فتح «") + item.name + QStringLiteral("»؟"), options,
                           [self, item](std::optional<bool> ok) {
                               if (!self || ok != true)
                                   return;
                               if (auto* route = OverlayRoute::of(self))
                                   route->closeWith(OpenSheet{item});
                           });
            return;
        }
        if (!gateOpen())
            return;
        options.subtitle = item.name;
        options.consequence = QStringLiteral("كل علبة تحمل هذا الرمز ستُقرأ كهذه المادة.");
        const QString message =
            (codes.size() == 1 ? QStringLiteral("سيُضاف الرمز") : QStringLiteral("ستُضاف الرموز")) +
            QLatin1Char(' ') + joinIsolated(codes) + QStringLiteral(" إلى «") + isolate(item.name) +
            QStringLiteral("»") + identity(item) + QStringLiteral("، ولن تُنشأ مادة جديدة.");
        showPosConfirm(this, message, QStringLiteral("ربط"),
                       QStringLiteral("ربط الباركود بهذه المادة؟"), options,
                       [self, item](std::optional<bool> ok) {
                           if (!self || ok != true)
                               return;
                           self->adopt(item.id, item.name);
                       });
    }

    // All the form's codes go to an existing product in one transaction, or
    // none of them.
    void adopt(const QString& id, const QString& name) {
        if (m_saving || !m_posting)
            return;
        m_saving = true;
        m_error.reset();
        refresh();
        auto task = [](QPointer<ProductFormPage> self,
                       std::shared_ptr<ProductEditorRepository> repo, PostingContext context,
                       QStringList codes, QString id, QString name) -> QCoro::Task<> {
            std::optional<BarcodeAdoptionRefused> refused;
            std::optional<QString> failure;
            try {
                auto write = repo->adoptBarcodes(context, codes, id);
                refused = co_await std::move(write);
            } catch (const ProductEditorFailure& f) {
                failure = f.message();
            } catch (const std::exception&) {
                failure = QStringLiteral("تعذّر ربط الباركود — لم يُحفظ شيء. حاول مرة أخرى.");
            }
            if (!self)
                co_return;
            if (refused || failure) {
                self->m_saving = false;
                self->m_nameClash.reset();
                if (failure) {
                    self->m_error = failure;
                } else if (const auto* taken = std::get_if<BarcodeLinkTaken>(&refused->outcome)) {
                    self->m_error = isolate(refused->code) + QStringLiteral(" مسجّل على «") +
                                    isolate(taken->name) + QStringLiteral("» — لم يتم الربط");
                } else if (const auto* bad = std::get_if<BarcodeLinkInvalid>(&refused->outcome)) {
                    self->m_error = isolate(refused->code) + QStringLiteral(": ") + bad->message +
                                    QStringLiteral(" — لم يتم الربط");
                }
                self->m_tab = 0;
                self->refresh();
                co_return;
            }
            if (auto* route = OverlayRoute::of(self))
                route->closeWith(ProductFormResult{self->costIqd(), false, id, name});
        };
        runUnawaited(task(QPointer<ProductFormPage>(this), m_repository, *m_posting,
                          effectiveBarcodes(), id, name));
    }

    // ---- tabs and saving ----------------------------------------------------

    void selectTab(int i) {
        if (i <= m_reached) {
            m_tab = i;
            refresh();
        }
    }

    void next() {
        const auto e = errors();
        if (errIn(e, m_tab)) {
            m_tried.insert(m_tab);
        } else {
            m_tab += 1;
            m_reached = std::max(m_reached, m_tab);
        }
        refresh();
    }

    void finish() {
        const auto e = errors();
        if (e.empty()) {
            save();
            return;
        }
        m_tried = {0, 1, 2};
        for (int i = 0; i < 3; ++i) {
            if (errIn(e, i)) {
                m_tab = i;
                break;
            }
        }
        refresh();
    }

    void save() {
        if (m_saving || !m_posting)
            return;
        m_saving = true;
        m_error.reset();
        refresh();
        auto task = [](QPointer<ProductFormPage> self,
                       std::shared_ptr<ProductEditorRepository> repo, PostingContext context,
                       ProductDraft draft, std::optional<QString> existingId) -> QCoro::Task<> {
            std::optional<QString> id;
            std::optional<QString> failure;
            std::optional<ProductClash> clash;
            try {
                if (existingId) {
                    auto write = repo->update(context, draft, *existingId);
                    co_await std::move(write);
                    id = existingId;
                } else {
                    auto write = repo->create(context, draft);
                    id = co_await std::move(write);
                }
            } catch (const ProductEditorFailure& f) {
                failure = f.message();
                clash = f.clash();
            } catch (const std::exception&) {
                // Anything else (the database) also leaves the form usable.
                failure = QStringLiteral("تعذّر حفظ المادة — لم يُحفظ شيء. حاول مرة أخرى.");
            }
            if (!self)
                co_return;
            if (failure) {
                self->m_saving = false;
                self->m_error = failure;
                self->m_nameClash = self->effectiveBarcodes().isEmpty() ? std::nullopt : clash;
                self->m_tab = 0;
                self->refresh();
                co_return;
            }
            self->m_flash =
                existingId ? QStringLiteral("تم حفظ التعديلات") : QStringLiteral("تم حفظ المادة");
            self->refresh();
            const ProductFormResult result{self->costIqd(), !existingId, *id, draft.name.trimmed()};
            QTimer::singleShot(1100, self, [self, result] {
                if (auto* route = self ? OverlayRoute::of(self) : nullptr)
                    route->closeWith(result);
            });
        };
        runUnawaited(task(QPointer<ProductFormPage>(this), m_repository, *m_posting, draft(),
                          m_existing ? std::optional(m_existing->id) : std::nullopt));
    }

    // ---- sheets -------------------------------------------------------------

    void closeSheet() {
        m_sheetName.reset();
        m_shell->setSheet(nullptr);
        refresh();
    }

    QString show(const QString& key, const QVariant& value) const {
        if (!value.isValid())
            return QStringLiteral("—");
        if (key == QLatin1String("price") || key == QLatin1String("cost") ||
            key == QLatin1String("stripPrice") || key == QLatin1String("piecePrice")) {
            const qint64 v = value.toLongLong();
            return v == 0 ? QStringLiteral("—") : Iqd::format(v) + QStringLiteral(" د.ع");
        }
        if (key == QLatin1String("form"))
            return dosage_form::catalogue()
                .entryOf(dosage_form::fromWire(value.toString()))
                .label();
        if (key == QLatin1String("barcodes")) {
            const QString t = value.toString().trimmed();
            return QString::number(t.isEmpty() ? 0 : t.split(QLatin1Char('\n')).size()) +
                   QStringLiteral(" رمز");
        }
        if (key == QLatin1String("category")) {
            for (const auto& c : m_categories) {
                if (c.id == value.toString())
                    return c.name;
            }
            return QStringLiteral("—");
        }
        if (key == QLatin1String("storage"))
            return storage_condition::label(storage_condition::fromWire(value.toString()));
        if (key == QLatin1String("rx") || key == QLatin1String("ctrl"))
            return value.toBool() ? QStringLiteral("نعم") : QStringLiteral("لا");
        const QString text = value.toString();
        return text.isEmpty() ? QStringLiteral("—") : text;
    }

    void openSheet(const QString& name) {
        m_sheetName = name;
        QWidget* sheet = nullptr;
        auto dismiss = [this] { closeSheet(); };
        if (name == QLatin1String("form")) {
            QList<EvPickerItem> items;
            for (DosageForm f : formsFor(m_form))
                items.append({QVariant(dosage_form::wire(f)),
                              dosage_form::catalogue().entryOf(f).label(),
                              dosage_form::toString(f)});
            auto* list =
                new EvPickerList(items, m_form ? QVariant(dosage_form::wire(*m_form)) : QVariant(),
                                 [this](const QVariant& v) { pickForm(v.toString()); });
            list->setObjectName(QStringLiteral("productFormFormPicker"));
            sheet = new EvSheet(QStringLiteral("الشكل الدوائي"), {list}, dismiss);
        } else if (name == QLatin1String("category")) {
            QList<EvPickerItem> items;
            for (const auto& c : m_categories)
                items.append({QVariant(c.id), c.name, QString()});
            auto* list = new EvPickerList(
                items, m_categoryId ? QVariant(*m_categoryId) : QVariant(),
                [this](const QVariant& v) {
                    if (m_categoryId == v.toString())
                        m_categoryId.reset();
                    else
                        m_categoryId = v.toString();
                    closeSheet();
                    m_shell->moveFocusOn();
                },
                QStringLiteral("لا توجد تصنيفات — تُضاف من شاشة التصنيفات."));
            list->setObjectName(QStringLiteral("productFormCategoryPicker"));
            sheet = new EvSheet(QStringLiteral("التصنيف"), {list}, dismiss);
        } else if (name == QLatin1String("confirm")) {
            const Values now = values();
            QList<EvChange> rows;
            const QStringList keys = changed();
            for (const Key& k : kKeys) {
                const QString key = QString::fromLatin1(k.key);
                if (!keys.contains(key))
                    continue;
                const auto b = m_orig.find(key);
                rows.append({QString::fromUtf16(k.review),
                             show(key, b == m_orig.end() ? QVariant() : b->second),
                             show(key, now.at(key))});
            }
            QList<QWidget*> children{evDiff(rows)};
            if (keys.contains(QStringLiteral("price")))
                children.append(new EvNote(
                    QStringLiteral("السعر الجديد يسري على المبيعات القادمة فقط."), false));
            auto* confirm = new EvSaveButton(QStringLiteral("تأكيد الحفظ"),
                                             gateOpen() ? std::function<void()>([this] {
                                                 m_sheetName.reset();
                                                 m_shell->setSheet(nullptr);
                                                 save();
                                             })
                                                        : std::function<void()>(),
                                             EvGlyph::check);
            confirm->setObjectName(QStringLiteral("productFormConfirm"));
            confirm->setDefault(true);
            auto* back = new EvGhostButton(QStringLiteral("رجوع"), dismiss);
            back->setObjectName(QStringLiteral("productFormReviewBack"));
            children.append(evButtonPair(back, confirm));
            sheet = new EvSheet(QStringLiteral("مراجعة التعديلات"), children, dismiss);
            sheet->setObjectName(QStringLiteral("productFormReview"));
        } else if (name == QLatin1String("leave")) {
            const int n = int(changed().size());
            auto* text =
                new TextBlock(QStringLiteral("عدّلت ") + QString::number(n) + QLatin1Char(' ') +
                                  (n <= 2 ? QStringLiteral("حقل") : QStringLiteral("حقول")) +
                                  QStringLiteral(". إذا خرجت الآن ستضيع."),
                              ev::text(ev::body, 14));
            text->setObjectName(QStringLiteral("productFormLeaveText"));
            auto* discard = new EvGhostButton(
                QStringLiteral("تجاهل التعديلات"),
                [this] {
                    if (auto* route = OverlayRoute::of(this))
                        route->dismiss();
                },
                true);
            discard->setObjectName(QStringLiteral("productFormLeaveDiscard"));
            auto* stay = new EvSaveButton(QStringLiteral("متابعة التعديل"), dismiss);
            stay->setObjectName(QStringLiteral("productFormLeaveStay"));
            stay->setDefault(true);
            sheet = new EvSheet(QStringLiteral("تعديلات غير محفوظة"),
                                {text, evButtonPair(discard, stay)}, dismiss);
            sheet->setObjectName(QStringLiteral("productFormLeave"));
        } else if (name == QLatin1String("pack")) {
            const auto& factory = product_form_seam::packCorrectionSheetFactory();
            if (changed().isEmpty() && factory && m_existing) {
                QPointer<ProductFormPage> self(this);
                sheet = factory(m_container, {m_existing->id, m_posting,
                                              [self](const QString& message) {
                                                  if (self)
                                                      self->packCorrected(message);
                                              },
                                              dismiss});
            } else {
                auto* text =
                    new TextBlock(changed().isEmpty()
                                      ? QStringLiteral("تصحيح التعبئة غير متاح على هذا الجهاز بعد.")
                                      : QStringLiteral("في النموذج تعديلات غير محفوظة. احفظها أو "
                                                       "تجاهلها أولاً — التصحيح يُغلق النموذج."),
                                  ev::text(ev::body, 14));
                auto* back = new EvSaveButton(QStringLiteral("رجوع"), dismiss);
                sheet = new EvSheet(QStringLiteral("تصحيح التعبئة"),
                                    {text, evButtonPair(nullptr, back)}, dismiss);
            }
            sheet->setObjectName(QStringLiteral("productFormPackSheet"));
        }
        m_shell->setSheet(sheet);
        refresh();
    }

    void pickForm(const QString& wire) {
        const DosageForm form = dosage_form::fromWire(wire);
        m_form = form;
        m_formPicked = true;
        if (!PackConfig(form, 1, 1).sellsByStrip())
            m_pills->setText(QStringLiteral("1"));
        closeSheet();
        // The focus is back on the row that opened the picker: on to the
        // next field.
        m_shell->moveFocusOn();
    }

    void packCorrected(const QString& message) {
        m_sheetName.reset();
        m_shell->setSheet(nullptr);
        m_saving = true;
        m_flash = message;
        refresh();
        QPointer<ProductFormPage> self(this);
        const ProductFormResult result{costIqd(), false, m_existing->id, m_existing->name};
        QTimer::singleShot(1100, this, [self, result] {
            if (auto* route = self ? OverlayRoute::of(self) : nullptr)
                route->closeWith(result);
        });
    }

    void onNameChanged() {
        if (m_initialising)
            return;
        const QString text = m_name->text();
        if (!m_formPicked) {
            if (auto guess = dosage_form::fromProductName(text))
                m_form = guess;
        }
        if (!m_strengthTouched) {
            if (auto guess = strengthFromProductName(text); guess && *guess != m_strength->text()) {
                m_settingStrength = true;
                m_strength->setText(*guess);
                m_settingStrength = false;
            }
        }
        refresh();
    }

    std::optional<QString> aliasHint() const {
        const QString plain = QStringLiteral("أسماء مختصرة يُبحث بها، تفصلها فاصلة — للبحث فقط");
        const QString key = GenericAliases::keyOf(m_generic->text());
        if (key.isEmpty())
            return plain;
        for (const auto& g : m_generics) {
            if (GenericAliases::keyOf(g.generic) == key) {
                if (g.aliases.isEmpty())
                    return plain;
                return QStringLiteral("يُعثر عليه أيضاً بأسماء «") + g.generic +
                       QStringLiteral("»: ") + joinIsolated(g.aliases) +
                       QStringLiteral(" — تُعدَّل من التصنيفات");
            }
        }
        return plain;
    }

    ProviderContainer& m_container;
    std::optional<CatalogueItem> m_existing;
    std::shared_ptr<ProductEditorRepository> m_repository;
    EvShell* m_shell;
    QWidget* m_pages[3]{};
    QPointer<QWidget> m_footer;
    QString m_footerShape;
    EvGhostButton* m_back = nullptr;
    EvSaveButton* m_primary = nullptr;

    EvInput *m_price, *m_cost, *m_name, *m_strength, *m_strips, *m_pills, *m_stripPrice,
        *m_piecePrice, *m_barcode, *m_generic, *m_maker, *m_aliases, *m_minQty, *m_expiry, *m_qty,
        *m_note;
    EvField *m_priceLabel, *m_costField, *m_nameField, *m_strengthField, *m_stripsField,
        *m_pillsField, *m_stripPriceField, *m_piecePriceField, *m_aliasesField, *m_minQtyField;
    QWidget* m_priceLine;
    TextBlock* m_priceLineText;
    EvMarginPill* m_margin;
    EvPickRow *m_formRow, *m_categoryRow;
    QWidget *m_packBox, *m_levelPrices;
    QVBoxLayout *m_errorSlot, *m_similarSlot, *m_chipsSlot, *m_packNoteSlot, *m_barcodeRows,
        *m_barcodeNoteSlot;
    EvSquareButton* m_addBarcode;
    EvToggle *m_rx, *m_ctrl;
    EvChoiceGrid* m_storageGrid;

    QStringList m_barcodes;
    std::optional<DosageForm> m_form;
    bool m_formPicked = false;
    bool m_strengthTouched = false;
    bool m_settingStrength = false;
    std::optional<QString> m_categoryId;
    bool m_rxOn = false;
    bool m_controlled = false;
    StorageCondition m_storage = StorageCondition::room;
    bool m_packLocked = false;
    bool m_wholeStrips = true;
    int m_tab = 0;
    int m_reached = 0;
    QSet<int> m_tried;
    Values m_orig;
    std::optional<QString> m_sheetName;
    std::optional<QString> m_flash;
    bool m_saving = false;
    std::optional<QString> m_error;
    std::optional<ProductClash> m_nameClash;
    std::optional<BarcodeOwner> m_clash;
    std::optional<QString> m_barcodeProblem;
    QString m_hiddenFor = QStringLiteral("\x01");
    bool m_fieldsLoaded = false;
    bool m_initialising = true;  // until the fields hold their first values
    bool m_refreshing = false;
    int m_lookup = 0;

    QList<CategorySummary> m_categories;
    QList<GenericAliases> m_generics;
    std::optional<PostingContext> m_posting;
    int m_pieceMargin = 25;
    bool m_canManage = false;
    bool m_canCount = false;
    CatalogueList m_catalogue;
};

}  // namespace

OverlayRoute* showProductForm(QWidget* context, ProviderContainer& container,
                              ProductFormOptions options,
                              std::function<void(std::optional<ProductFormResult>)> done) {
    auto* page = new ProductFormPage(container, options);
    QPointer<QWidget> caller(context);
    ProviderContainer* held = &container;
    const std::optional<QString> initialBarcode = options.initialBarcode;
    return showEvPanel(
        context, page, [page] { page->close(); },
        [caller, held, done, initialBarcode](std::any result) {
            auto finish = [done](std::optional<ProductFormResult> r) {
                if (done)
                    done(std::move(r));
            };
            if (const auto* other = std::any_cast<OpenOther>(&result)) {
                if (!caller)
                    return finish(std::nullopt);
                showProductForm(caller, *held, {other->item, initialBarcode}, done);
                return;
            }
            if (const auto* sheet = std::any_cast<OpenSheet>(&result)) {
                const auto& opener = product_form_seam::productSheetOpener();
                if (!caller || !opener)
                    return finish(std::nullopt);
                opener(caller, *held, sheet->item.id, [finish] { finish(std::nullopt); });
                return;
            }
            if (const auto* r = std::any_cast<ProductFormResult>(&result))
                return finish(*r);
            finish(std::nullopt);
        });
}

}  // namespace velora
