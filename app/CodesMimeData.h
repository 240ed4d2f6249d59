// A selection of a text area handed to the clipboard, a drag or the primary selection: the pieces
// of the area's text, which cost nothing to keep, turned into characters only when another
// program asks for them, in the form it asks for. The window's own pastes take the pieces as they
// are, and on X11 the program's own server (SelectionServer.h) sends them to other programs.

#ifndef CONVERTER_CODESMIMEDATA_H
#define CONVERTER_CODESMIMEDATA_H

#include <QMimeData>
#include <QStringList>
#include <QVariant>
#include <vector>

#include "Piece.h"

class CodesMimeData : public QMimeData {
public:
    explicit CodesMimeData(std::vector<Piece> pieces) : pieces_(std::move(pieces)) {}

    const std::vector<Piece>& Pieces() const { return pieces_; }

    QStringList formats() const override;
    bool hasFormat(const QString& mimeType) const override;

protected:
    // Asked by another program through Qt's clipboard, primary selection or drag code; one that
    // does not fit is refused, and the box tells the user once the request is answered.
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

private:
    QVariant Characters(const QString& mimeType, QMetaType type) const;

    std::vector<Piece> pieces_;
};

#endif  // CONVERTER_CODESMIMEDATA_H
