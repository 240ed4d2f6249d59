#include <QTest>
#include <algorithm>

#include "CodePage.h"

using converter::Text;
using namespace std::string_literals;
using namespace Qt::Literals::StringLiterals;

namespace {

// A string of UTF-16 units as they stand, lone surrogates included.
QString Units(std::initializer_list<char16_t> units) {
    return QString(reinterpret_cast<const QChar*>(units.begin()), qsizetype(units.size()));
}

}  // namespace

class CodePageTest : public QObject {
    Q_OBJECT

private slots:
    void readsCharactersAsCodes_data() {
        QTest::addColumn<QString>("characters");
        QTest::addColumn<QByteArray>("codes");
        auto row = [](const char* name, const QString& characters, const Text& codes) {
            QTest::newRow(name) << characters << QByteArray::fromStdString(codes);
        };
        row("ascii", u"Hi ~"_s, "Hi ~");
        row("latin-1", u"é\u00a0ÿ"_s, "\xe9\xa0\xff");
        row("windows-1252", u"€‚ƒ„…†‡ˆ‰Š‹ŒŽ‘’“”•–—˜™š›œžŸ"_s,
            "\x80\x82\x83\x84\x85\x86\x87\x88\x89\x8a\x8b\x8c\x8e\x91\x92\x93\x94\x95\x96\x97\x98"
            "\x99\x9a\x9b\x9c\x9e\x9f");
        row("the five undefined codes", u"\u0081\u008d\u008f\u0090\u009d"_s,
            "\x81\x8d\x8f\x90\x9d");
        row("control pictures", u"␀␁␛␟␡"_s, "\0\x01\x1b\x1f\x7f"s);
        row("tab", u"\t"_s, "\t");
        row("line breaks", u"a\r\nb\rc\nd\n\re"_s, "a\rb\rc\rd\r\re");
        row("C1 controls outside the code page", u"\u0080\u009f"_s, "??");
        row("pictures never shown", u"␉␊␍␠"_s, "????");
        row("CJK", u"漢字"_s, "??");
        row("emoji as one character", u"a😀b"_s, "a?b");
        row("combining mark", u"e\u0301"_s, "e?");
        row("right to left", u"שלום"_s, "????");
        row("lone surrogates", Units({0xd800, u'x', 0xdc00}), "?x?");
        row("high surrogate at the end", Units({u'x', 0xd83d}), "x?");
    }
    void readsCharactersAsCodes() {
        QFETCH(QString, characters);
        QFETCH(QByteArray, codes);
        QCOMPARE(QByteArray::fromStdString(codepage::ToCodes(characters)), codes);
        // Text from another program comes as UTF-8 bytes, read straight where they are ASCII.
        const QByteArray utf8 = characters.toUtf8();
        const std::optional<Text> ascii = codepage::AsciiToCodes(utf8.toStdString());
        const bool isAscii = std::all_of(utf8.begin(), utf8.end(), [](char byte) {
            return static_cast<unsigned char>(byte) < 0x80;
        });
        QCOMPARE(ascii.has_value(), isAscii);
        if (ascii) QCOMPARE(QByteArray::fromStdString(*ascii), codes);
    }

    void showsCodesAsCharacters_data() {
        QTest::addColumn<QByteArray>("codes");
        QTest::addColumn<QString>("characters");
        auto row = [](const char* name, const Text& codes, const QString& characters) {
            QTest::newRow(name) << QByteArray::fromStdString(codes) << characters;
        };
        row("code 0 and what follows", "\0Hi"s, u"␀Hi"_s);
        row("controls", "\x01\x1f\x7f\t", u"␁␟␡\t"_s);
        row("CR LF", "a\r\nb", u"a\nb"_s);
        row("lone CR", "a\rb", u"a\nb"_s);
        row("lone LF", "a\nb", u"a\nb"_s);
        row("LF CR", "a\n\rb", u"a\n\nb"_s);
        row("high codes", "\x80\x81\xff", u"€\u0081ÿ"_s);
    }
    void showsCodesAsCharacters() {
        QFETCH(QByteArray, codes);
        QFETCH(QString, characters);
        QCOMPARE(codepage::FromCodes(codes.toStdString()), characters);
        // The clipboard's form of the same characters.
        QCOMPARE(codepage::ToUtf8(codes.toStdString()), characters.toUtf8());
    }

    // Every code but the line breaks reads back as itself from the character that shows it.
    void everyCodeReadsBackFromItsCharacter() {
        for (int code = 0; code < 256; ++code) {
            if (code == '\r' || code == '\n') continue;
            const Text codes(1, static_cast<char>(code));
            const QString shown = codepage::FromCodes(codes);
            QCOMPARE(shown.size(), 1);
            QCOMPARE(codepage::ToCodes(shown), codes);
            QCOMPARE(codepage::ToUtf8(codes), shown.toUtf8());
        }
    }

    // A copy of a big text goes over printable blocks whole: each code that is not printable
    // ASCII, wherever it stands among them, and wherever the text is cut into stretches, gives
    // the UTF-8 of the characters that show it.
    void bigTextsGiveTheUtf8OfTheirCharacters() {
        const Text printable = "The quick brown fox jumps over the lazy dog 0123456789 ~{}";
        for (const char code : {'\0', '\t', '\n', '\r', '\x1f', '\x7f', '\x80', '\xe9', '\xff'}) {
            for (std::size_t at = 0; at < printable.size(); ++at) {
                Text codes = printable;
                codes[at] = code;
                const QByteArray expected = codepage::FromCodes(codes).toUtf8();
                QCOMPARE(codepage::ToUtf8(codes), expected);
                for (std::size_t cut = 0; cut <= codes.size(); cut += 7) {
                    const std::string_view whole = codes;
                    const std::string_view stretches[] = {whole.substr(0, cut), whole.substr(cut)};
                    QCOMPARE(codepage::ToUtf8(stretches), expected);
                }
            }
        }
    }

    // A copy goes out to another program a few bytes at a time, in UTF-8 or in Latin-1: written
    // into a block of any size, from codes cut into stretches anywhere, a CR LF pair at a block's
    // edge or between two stretches included, the bytes add up to the characters that show the
    // joined codes, and to the size told first. A block of 16 codes that ends in a CR with no LF
    // after it, as many short lines do, is one of the plain ones.
    void copiesGoOutInPiecesAsTheirCharacters() {
        const Text codes = Text(15, 'v') + "\ru" + Text(15, 'x') + "\r\n" + Text(14, 'y') +
                           "\r\r\n\n\r" + "\x80\xE9\x1B\t" + Text(20, 'z') + "\n" + Text(15, 'w') +
                           "\r";
        const QString shown = codepage::FromCodes(codes);
        for (const auto& [encoding, expected] :
             {std::pair{codepage::Encoding::Utf8, shown.toUtf8()},
              std::pair{codepage::Encoding::Latin1, shown.toLatin1()}}) {
            for (std::size_t cut = 0; cut <= codes.size(); ++cut) {
                const std::string_view whole = codes;
                const std::string_view stretches[] = {whole.substr(0, cut), {}, whole.substr(cut)};
                QCOMPARE(codepage::EncodedSize(encoding, stretches),
                         static_cast<std::size_t>(expected.size()));
                for (const std::size_t room : {3, 5, 17, 64}) {
                    QByteArray written;
                    codepage::Place at;
                    char block[64];
                    while (const std::size_t bytes =
                               codepage::Encode(encoding, stretches, at, std::span(block, room))) {
                        written.append(block, static_cast<qsizetype>(bytes));
                    }
                    QCOMPARE(written, expected);
                    QCOMPARE(at, (codepage::Place{std::size(stretches), 0}));
                }
            }
        }
    }

    // A copy small enough in codes goes to another program at once, into room for
    // kMostBytesPerCode bytes a code: no code may take more, in either encoding.
    void everyCodeTakesAtMostTheMostBytesPerCode() {
        for (const auto encoding : {codepage::Encoding::Utf8, codepage::Encoding::Latin1}) {
            for (int code = 0; code < 256; ++code) {
                const Text one(1, static_cast<char>(code));
                const std::string_view codes[] = {one};
                const std::size_t bytes = codepage::EncodedSize(encoding, codes);
                QVERIFY2(bytes >= 1 && bytes <= codepage::kMostBytesPerCode,
                         qPrintable(u"code %1 takes %2 bytes"_s.arg(code).arg(bytes)));
            }
        }
    }

    // Bytes pasted from another program become codes where they lie: every kind of line break,
    // at every place among the bytes, folds into one CR in place, and the count says how many.
    void pastedBytesFoldTheirLineBreaksInPlace() {
        const Text printable(40, 'x');
        for (const Text& lineBreak : {"\r"s, "\n"s, "\r\n"s, "\n\r"s, "\r\r\n"s}) {
            for (std::size_t at = 0; at <= printable.size(); ++at) {
                Text bytes = printable;
                bytes.insert(at, lineBreak);
                const Text expected = codepage::ToCodes(QString::fromLatin1(bytes));
                const std::size_t lineBreaks = converter::CountLineBreaks(bytes);
                const char* const end = converter::FoldLineBreaks(bytes, bytes.data());
                QCOMPARE(QByteArray(bytes.data(), end - bytes.data()),
                         QByteArray::fromStdString(expected));
                QCOMPARE(lineBreaks, static_cast<std::size_t>(
                                         std::count(expected.begin(), expected.end(), '\r')));
            }
        }
    }
};

QTEST_APPLESS_MAIN(CodePageTest)
#include "CodePageTest.moc"
