#include "CodesMimeData.h"

#include <string_view>

#include "CodePage.h"
#include "Guard.h"
#include "Memory.h"

namespace {

const QString kPlainText = QStringLiteral("text/plain");

}  // namespace

QStringList CodesMimeData::formats() const {
    return guard::Guarded([] { return QStringList{kPlainText}; }, QStringList(),
                          guard::When::Later);
}

bool CodesMimeData::hasFormat(const QString& mimeType) const { return mimeType == kPlainText; }

QVariant CodesMimeData::retrieveData(const QString& mimeType, QMetaType type) const {
    return guard::Guarded([&] { return Characters(mimeType, type); }, QVariant(),
                          guard::When::Later);
}

QVariant CodesMimeData::Characters(const QString& mimeType, QMetaType type) const {
    if (mimeType != kPlainText) return {};
    // Another program asking for a big selection gets it only where memory allows: UTF-8 takes up
    // to three bytes a code.
    memory::EnsureMemoryFor(memory::SaturatingMultiply(LengthOf(pieces_), 3));
    if (type.id() == QMetaType::QByteArray) {
        // The UTF-8 of all the pieces in one buffer, sized once: another program's copy takes no
        // more memory here than its own bytes.
        std::vector<std::string_view> stretches;
        stretches.reserve(pieces_.size());
        for (const Piece& piece : pieces_)
            stretches.push_back(piece.Codes());
        return codepage::ToUtf8(stretches);
    }
    QString characters;
    for (const Piece& piece : pieces_)
        characters += codepage::FromCodes(piece.Codes());
    return characters;
}
