/*
 * Turns a chosen picture into a small PNG, keeps it as Base64 text in one device_state row and
 * reads it back as bytes. Saving has two stages: the picture is decoded, scaled and encoded
 * through onWorker, and only the finished text enters the guarded write. Reading runs from the
 * stored value to text to bytes, and a value that fails on that path counts as no logo rather than
 * as an error.
 */
#include "data/pharmacy/pharmacy_logo_repository.h"

#include "core/database/device_state.h"
#include "core/utils/off_thread.h"
#include "data/gate/guarded_write.h"
#include "data/preferences/display_scale_repository.h"

#include <qcoro/qcorofuture.h>
#include <QBuffer>
#include <QFuture>
#include <QImage>
#include <QImageReader>

#include <algorithm>

namespace velora {

namespace {

const QString kUnreadable = QStringLiteral("تعذّرت قراءة الصورة — اختر ملف صورة مثل PNG أو JPEG.");

std::optional<QByteArray> decode(const std::optional<QString>& text) {
    if (!text || text->isEmpty()) {
        return std::nullopt;
    }
    // Without the abort option Qt skips characters outside the Base64 alphabet, so damaged text
    // would come back as damaged bytes instead of as no logo.
    const auto decoded =
        QByteArray::fromBase64Encoding(text->toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.isEmpty()) {
        return std::nullopt;
    }
    return decoded.decoded;
}

std::optional<QByteArray> logoOf(const std::optional<QVariant>& row) {
    if (!row) {
        return std::nullopt;
    }
    const QVariant& stored = *row;
    if (stored.typeId() != QMetaType::QString) {
        return std::nullopt;
    }
    return decode(stored.toString());
}

// Halves away from zero, held between 1 and 256.
int scaled(int side, int longer) {
    // Adding `longer` before dividing by twice `longer` rounds to the nearest pixel: in a 1000 x
    // 333 picture the side 333 gives (2 * 333 * 256 + 1000) / 2000 = 85. The 2LL keeps the product
    // in 64 bits.
    const qint64 numerator = 2LL * side * PharmacyLogoRepository::kMaxSide + longer;
    const auto value = static_cast<int>(numerator / (2LL * longer));
    // A 5000 x 4 strip gives 7048 / 10000 = 0 for its short side; the clamp lifts that to 1, since
    // an image without height cannot be saved.
    return std::clamp(value, 1, PharmacyLogoRepository::kMaxSide);
}

QByteArray shrinkNow(const QByteArray& bytes) {
    QBuffer source;
    source.setData(bytes);
    source.open(QIODevice::ReadOnly);
    QImageReader reader(&source);
    // The size is asked for before any pixels are decoded, because the scaled size has to be set
    // before read(). A picture whose size the reader cannot tell is refused too.
    const QSize size = reader.canRead() ? reader.size() : QSize();
    if (!size.isValid() || size.isEmpty()) {
        throw LogoFailure(QStringLiteral("logo_unreadable"), kUnreadable, reader.errorString());
    }
    const QSize target = PharmacyLogoRepository::targetSize(size);
    if (target != size) {
        reader.setScaledSize(target);
    }
    QImage image = reader.read();
    if (image.isNull()) {
        throw LogoFailure(QStringLiteral("logo_unreadable"), kUnreadable, reader.errorString());
    }
    // Brings the image to exactly the target if the reader delivered another size. The ratio can
    // be ignored because targetSize has already worked it into both sides.
    if (image.size() != target) {
        image = image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    QByteArray png;
    QBuffer out(&png);
    out.open(QIODevice::WriteOnly);
    if (!image.save(&out, "PNG") || png.isEmpty()) {
        throw LogoFailure(QStringLiteral("logo_encode_failed"), QStringLiteral("تعذّر حفظ الصورة."),
                          QStringLiteral("PNG encoding returned nothing"));
    }
    return png;
}

}  // namespace

QSize PharmacyLogoRepository::targetSize(QSize size) {
    const int longer = std::max(size.width(), size.height());
    if (longer <= kMaxSide) {
        return size;
    }
    return {scaled(size.width(), longer), scaled(size.height(), longer)};
}

QCoro::Task<QByteArray> PharmacyLogoRepository::shrinkLogo(QByteArray image) {
    // The worker's lambda holds its own copy of the bytes, so it does not lean on this coroutine's
    // frame.
    QFuture<QByteArray> future = onWorker<QByteArray>([image] { return shrinkNow(image); });
    const QByteArray png = co_await future;
    co_return png;
}

std::shared_ptr<db::WatchedQuery<std::optional<QByteArray>>> PharmacyLogoRepository::watch() const {
    // Borrows the select and the row reader of DisplayScaleRepository; only the key and the final
    // mapping through logoOf are the logo's own.
    return m_db->watchOne<QVariant>(DisplayScaleRepository::kSql, {kKey},
                                    &DisplayScaleRepository::storedValue, &logoOf);
}

namespace {

// The logo is one of the pharmacy's settings: its buttons ask manageSettings.
gate::WriteGuard logoGuard(QString actorId) {
    return gate::WriteGuard::right(std::move(actorId), Permission::manageSettings,
                                   gate::saleRefusals());
}

}  // namespace

QCoro::Task<> PharmacyLogoRepository::save(QString actorId, QByteArray image) const {
    auto shrinking = shrinkLogo(std::move(image));
    const QByteArray png = co_await std::move(shrinking);
    const QString stored = QString::fromLatin1(png.toBase64());
    auto writeRow = [stored, clock = m_clock](db::Connection& connection) {
        db::DeviceStateStore::set(connection, kKey, stored, *clock);
    };
    // m_clock and m_db are read after the shrinking was awaited, so the repository must live at
    // least until then. From here the local pointer keeps the pool alive through the write.
    const std::shared_ptr<db::ConnectionPool> pool = m_db;
    auto writing = gate::guardedWrite(*pool, logoGuard(std::move(actorId)), std::move(writeRow));
    co_await std::move(writing);
}

QCoro::Task<> PharmacyLogoRepository::clear(QString actorId) const {
    auto removeRow = [](db::Connection& connection) {
        db::DeviceStateStore::remove(connection, kKey);
    };
    return gate::guardedWrite(*m_db, logoGuard(std::move(actorId)), std::move(removeRow));
}

}  // namespace velora
