// The stored text of one retouch mark: reading it field by field (the note keeps every
// "-" it holds), what counts as drawable, and writing it back.
#include "markstring.h"

#include <QtTest>

// Checks the text form of a mark, five fields joined by "-": the box as x,y,width,height, then
// shape, number, colour and note. The parse rows show that fields stay readable when the mark as a
// whole is not valid, so isValid() and hasAllFields() are separate answers. The write rows start
// from a rectangle and a colour name or hex value and expect the normalised text. The round trip
// joins both directions and varies only the note, the one field that may itself hold the
// separator.
class TestMarkString : public QObject {
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void write_data();
    void write();
    void roundTrip_data();
    void roundTrip();
};

// A null rect in a row means the box could not be read, and parse() then skips that comparison.
// Every other column is compared for each row.
void TestMarkString::parse_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<bool>("complete");
    QTest::addColumn<QRect>("rect");
    QTest::addColumn<int>("shape");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("colour");
    QTest::addColumn<QString>("note");

    // The first four dashes split this into box 412,230,140,95, shape 1, number 3, colour #ff0000
    // and the note.
    QTest::newRow("square") << QStringLiteral("412,230,140,95-1-3-#ff0000-去痘") << true << true
                            << QRect(412, 230, 140, 95) << 1 << 3 << "#ff0000" << QStringLiteral("去痘");
    QTest::newRow("ellipse") << "0,0,160,80-0-12-#ffa500-" << true << true << QRect(0, 0, 160, 80) << 0 << 12
                             << "#ffa500"
                             << "";
    // Splitting at every dash would cut this note short. All that follows the fourth dash belongs
    // to it, the doubled and the trailing dash included.
    QTest::newRow("note with dashes")
        << QStringLiteral("1,2,3,4-1-1-#008000-眼角-修细--再-") << true << true << QRect(1, 2, 3, 4) << 1 << 1
        << "#008000" << QStringLiteral("眼角-修细--再-");
    QTest::newRow("note with lines and symbols")
        << QStringLiteral("5,6,7,8-0-2-#0000ff-a&b=c+d 100%\n第二行") << true << true << QRect(5, 6, 7, 8)
        << 0 << 2 << "#0000ff" << QStringLiteral("a&b=c+d 100%\n第二行");
    // The fourth dash is missing, so there is no note field and the mark is incomplete. With that
    // dash and nothing after it, as in the ellipse row, the mark is valid.
    QTest::newRow("four fields") << "1,2,3,4-1-1-#ff0000" << false << false << QRect() << 1 << 1 << "#ff0000"
                                 << "";
    // Shape reads as -1 when there is none, since 0 already means an ellipse. Number reads as 0,
    // which is below the lowest valid number.
    QTest::newRow("empty") << "" << false << false << QRect() << -1 << 0 << ""
                           << "";
    QTest::newRow("three numbers in the box")
        << "1,2,3-1-1-#ff0000-x" << false << true << QRect() << 1 << 1 << "#ff0000"
        << "x";
    QTest::newRow("box not a number")
        << "1,a,3,4-1-1-#ff0000-x" << false << true << QRect() << 1 << 1 << "#ff0000"
        << "x";
    // Only 0 and 1 are drawable shapes. The 2 is still reported as read, and so is the box.
    QTest::newRow("unknown shape") << "1,2,3,4-2-1-#ff0000-x" << false << true << QRect(1, 2, 3, 4) << 2 << 1
                                   << "#ff0000"
                                   << "x";
    QTest::newRow("number 0") << "1,2,3,4-1-0-#ff0000-x" << false << true << QRect(1, 2, 3, 4) << 1 << 0
                              << "#ff0000"
                              << "x";
    // The tool hands out every number up to the highest one seen, so a number far past
    // any mark set is never taken for a marker.
    QTest::newRow("number out of reach") << "1,2,3,4-1-2147483647-#ff0000-x" << false << true
                                         << QRect(1, 2, 3, 4) << 1 << 2147483647 << "#ff0000"
                                         << "x";
    // The upper bound is inclusive: 9999 is still a marker.
    QTest::newRow("highest number") << "1,2,3,4-1-9999-#ff0000-x" << true << true << QRect(1, 2, 3, 4) << 1
                                    << 9999 << "#ff0000"
                                    << "x";
    QTest::newRow("no colour") << "1,2,3,4-1-1-nocolour-x" << false << true << QRect(1, 2, 3, 4) << 1 << 1
                               << "nocolour"
                               << "x";
}

void TestMarkString::parse() {
    QFETCH(QString, text);
    const MarkString mark = MarkString::parse(text);
    QTEST(mark.isValid(), "valid");
    QTEST(mark.hasAllFields(), "complete");
    QTEST(mark.shape(), "shape");
    QTEST(mark.number(), "number");
    QTEST(mark.colour(), "colour");
    QTEST(mark.note(), "note");
    QFETCH(QRect, rect);
    // Rows with an unreadable box say nothing about what rect() returns for them.
    if (!rect.isNull())
        QCOMPARE(mark.rect(), rect);
}

void TestMarkString::write_data() {
    QTest::addColumn<QRect>("rect");
    QTest::addColumn<int>("shape");
    QTest::addColumn<QString>("colour");
    QTest::addColumn<QString>("note");
    QTest::addColumn<QString>("text");

    QTest::newRow("example") << QRect(412, 230, 140, 95) << 1 << "red" << QStringLiteral("去痘")
                             << QStringLiteral("412,230,140,95-1-3-#ff0000-去痘");
    // A marker dragged partly past the label's left and top edges keeps its size.
    QTest::newRow("past the edges") << QRect(-30, -12, 160, 80) << 0 << "green"
                                    << "x"
                                    << "0,0,160,80-0-3-#008000-x";
    // Colour names follow the SVG table and are stored as hex, so orange becomes #ffa500, and
    // green above becomes #008000 rather than #00ff00.
    QTest::newRow("svg colours") << QRect(1, 1, 1, 1) << 1 << "orange"
                                 << ""
                                 << "1,1,1,1-1-3-#ffa500-";
    // Hex digits are stored in lower case, so one colour has one spelling in the text.
    QTest::newRow("upper-case hex") << QRect(1, 1, 1, 1) << 1 << "#FFFF00"
                                    << ""
                                    << "1,1,1,1-1-3-#ffff00-";
}

void TestMarkString::write() {
    QFETCH(QRect, rect);
    QFETCH(int, shape);
    QFETCH(QString, colour);
    QFETCH(QString, note);
    // The number is fixed at 3 here, which is why each expected text carries "-3-" after the
    // shape.
    QTEST(MarkString(rect, shape, 3, colour, note).toString(), "text");
}

void TestMarkString::roundTrip_data() {
    QTest::addColumn<QString>("note");
    QTest::newRow("plain") << QStringLiteral("去痘");
    QTest::newRow("dash") << QStringLiteral("眼角-修细");
    // The stored text ends in "#0000ff----": one dash closes the colour field and the other three
    // are the note.
    QTest::newRow("only dashes") << "---";
    QTest::newRow("form characters") << QStringLiteral("a&b=c+d%20 e");
    QTest::newRow("lines") << QStringLiteral("第一行\n第二行\n");
    QTest::newRow("markup") << "<b>bold</b> &amp;";
    QTest::newRow("empty") << "";
}

void TestMarkString::roundTrip() {
    QFETCH(QString, note);
    const MarkString mark(QRect(300, 40, 120, 90), 0, 7, "blue", note);
    const MarkString back = MarkString::parse(mark.toString());
    QVERIFY(back.isValid());
    // The mark was built with "blue" but its text holds the hex form, so equality must not depend
    // on how the colour was first spelled.
    QCOMPARE(back, mark);
    // The note is compared on its own as well, so the case does not rest on what the equality
    // operator covers.
    QCOMPARE(back.note(), note);
}

QTEST_GUILESS_MAIN(TestMarkString)
#include "tst_markstring.moc"
