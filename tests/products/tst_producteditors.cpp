// The requirement editor and the sheet-count dialog on their own: what each shows and
// enables for a product, what a confirmation hands back, what the fields let through
// and what an empty confirmation is told.
#include "titlefit.h"
#include "boxrecorder.h"
#include "config.h"
#include "products/productrequirement.h"
#include "products/settingzhangshu.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTextEdit>
#include <QtTest>

#include <memory>

namespace {

// Each numeric field gets a different value (30 pages, 4 added pages, quantity 2, 15 sheets), so
// two values swapped on their way through the editor show up as a mismatch. Only the category and
// the two flags vary between callers.
Product sample(const QString& typeId, bool isexist, bool hasParent) {
    Product p;
    p.id = "8001";
    p.descr = "封面用全家福";
    p.goodpnumber = "30";
    p.p_num = "4";
    p.goodamount = "2";
    p.goodpagenumber = "15";
    p.goodtypeid = typeId;
    p.isexist = isexist;
    p.hasParent = hasParent;
    return p;
}

// Looks the field up by its object name, so renaming a widget in the form breaks these tests at
// run time and not at compile time. The result is null when no such child exists, and the callers
// use it unchecked.
QLineEdit* field(QWidget* w, const char* name) {
    return w->findChild<QLineEdit*>(name);
}

QTextEdit* textBox(QWidget* w) {
    return w->findChild<QTextEdit*>("textEdit");
}

// What a field shows and whether it is enabled, as "30/on" or "/off".
QString state(QWidget* w, const char* name) {
    // The text stands before the slash even when it is empty, which lets fill() cut it out again:
    // "30/on" gives "30" and "/off" gives an empty string.
    QLineEdit* f = field(w, name);
    return f->text() + (f->isEnabled() ? "/on" : "/off");
}

// The order is pages, added pages, quantity, sheets. The states column in fill_data() and the
// label texts in requirementForm() follow it, so these arrays and those lists must be changed
// together.
const char* const kFields[] = {"lineEdit_page", "lineEdit_addpage", "lineEdit_number", "lineEdit_zhangshu"};
const char* const kLabels[] = {"label", "label_5", "label_2", "label_3"};

}  // namespace

// Qt Test runs the private slots as tests. A slot whose name ends in _data fills the table for its
// namesake, which then runs once per row, with init() before and cleanup() after each run.
class TestProductEditors : public QObject {
    Q_OBJECT
private slots:
    void init() {
        m_boxes.reset(new BoxRecorder());
        // This setting is static and outlives a test. fill() switches it off in some rows, so it
        // is put back here; validators() relies on that to find the page field enabled.
        Config::psEditable = true;
    }
    // Runs after a failed test too, so a recorder and the boxes it collected never carry over into
    // the next row.
    void cleanup() { m_boxes.reset(); }

    void requirementForm() {
        // Created on the heap because the editor deletes itself once closed, as the end of this
        // test checks. The QPointer turns null at that moment, whereas the raw pointer would be
        // left dangling.
        auto* editor = new ProductRequirement(nullptr);
        QPointer<ProductRequirement> guard(editor);
        QCOMPARE(editor->windowTitle(), QString("制作要求"));
        QCOMPARE(editor->size(), QSize(465, 466));
        QCOMPARE(editor->findChild<QPushButton*>("pushButton")->text(), QString("确认"));
        QStringList labels;
        for (const char* name : kLabels)
            labels << editor->findChild<QLabel*>(name)->text();
        QCOMPARE(labels, QStringList({"P数：", "加P数：", "数量：", "张数："}));
        QCOMPARE(textBox(editor)->font().family(), QString("宋体"));
        editor->close();
        // The deletion needs the event loop, so this keeps processing events until the pointer is
        // null or the timeout runs out.
        QTRY_VERIFY(guard.isNull());
    }

    // What the editor shows and enables, filled from a product or from its values alike,
    // and what a confirmation hands back: every field as it shows.
    void fill_data() {
        QTest::addColumn<QString>("typeId");
        QTest::addColumn<bool>("psEditable");
        QTest::addColumn<bool>("isexist");
        QTest::addColumn<bool>("hasParent");
        // Rows must supply their values in the order of these columns, and fill() fetches them by
        // the same names.
        QTest::addColumn<QStringList>("states");  // pages, added pages, quantity, sheets
        QTest::newRow("33, pages editable")
            << "33" << true << false << false << QStringList({"30/on", "4/on", "2/on", "15/on"});
        // The locked setting disables the page field alone, and its value stays visible.
        QTest::newRow("33, pages locked")
            << "33" << false << false << false << QStringList({"30/off", "4/on", "2/on", "15/on"});
        // Outside category 33 the three page and sheet fields are blank as well as disabled,
        // although the product carries values for them. Quantity is the only one left.
        QTest::newRow("other category")
            << "12" << true << false << false << QStringList({"/off", "/off", "2/on", "/off"});
        // Either flag, isexist here or hasParent in the rows below, disables the quantity but
        // keeps its text.
        QTest::newRow("33 set") << "33" << true << true << false
                                << QStringList({"30/on", "4/on", "2/off", "15/on"});
        QTest::newRow("other sub-row")
            << "16" << true << false << true << QStringList({"/off", "/off", "2/off", "/off"});
        QTest::newRow("33 sub-row, pages locked")
            << "33" << false << false << true << QStringList({"30/off", "4/on", "2/off", "15/on"});
    }

    void fill() {
        QFETCH(QString, typeId);
        QFETCH(bool, psEditable);
        QFETCH(bool, isexist);
        QFETCH(bool, hasParent);
        QFETCH(QStringList, states);
        // Replaces the default from init() before the editor is built and filled.
        Config::psEditable = psEditable;
        const Product p = sample(typeId, isexist, hasParent);
        for (bool fromValues : {false, true}) {
            auto* editor = new ProductRequirement(nullptr);
            QPointer<ProductRequirement> guard(editor);
            // The loose values go in a different order from the states: text, pages, quantity,
            // sheets, category, and only then added pages. Nearly all are strings, so the compiler
            // would not notice a swap.
            if (fromValues)
                editor->setRequirementInfo(ProductRequirement::ProductMode, p.descr, p.goodpnumber,
                                           p.goodamount, p.goodpagenumber, p.goodtypeid, p.p_num, p.isexist,
                                           p.hasParent);
            else
                editor->setProduct(ProductRequirement::ProductMode, p);
            // A child widget counts as visible only once its window is shown, so the isVisible()
            // checks below depend on this.
            editor->show();
            QStringList shown;
            for (const char* name : kFields) {
                shown << state(editor, name);
                QVERIFY(field(editor, name)->isVisible());
            }
            QCOMPARE(shown, states);
            QCOMPARE(textBox(editor)->toPlainText(), p.descr);
            QSignalSpy confirmed(editor, &ProductRequirement::productReq);
            // Replaces the text that was filled in, so the check on the signal proves that the
            // current content of the box is handed back and not the product's description.
            textBox(editor)->setPlainText("新要求");
            editor->findChild<QPushButton*>("pushButton")->click();
            QCOMPARE(confirmed.count(), 1);
            const auto text = [&](int i) { return states.at(i).section('/', 0, 0); };
            // req, page, number, zhangshu, addPage
            QCOMPARE(confirmed.first().at(0).toString(), QString("新要求"));
            // The signal orders its arguments differently from the states, hence the indexes 0, 2,
            // 3, 1. For the first row the arguments after the text are 30, 2, 15 and 4.
            QCOMPARE(confirmed.first().at(1).toString(), text(0));
            QCOMPARE(confirmed.first().at(2).toString(), text(2));
            QCOMPARE(confirmed.first().at(3).toString(), text(3));
            QCOMPARE(confirmed.first().at(4).toString(), text(1));
            QTRY_VERIFY(guard.isNull());
        }
        // Blank page and sheet fields raise no message, as the rows of other categories show; the
        // quantity is filled in each row.
        QCOMPARE(m_boxes->count(), 0);
    }

    void textOnly() {
        auto* editor = new ProductRequirement(nullptr);
        QPointer<ProductRequirement> guard(editor);
        // Real values are passed for the hidden fields too, so the empty strings expected in the
        // signal can't come from empty input.
        editor->setRequirementInfo(ProductRequirement::TextOnlyMode, "全家福不要液化", "30", "2", "15", "33",
                                   "4", false, false);
        editor->show();
        QCOMPARE(editor->m_mode, int(ProductRequirement::TextOnlyMode));
        for (const char* name : kFields)
            QVERIFY(!field(editor, name)->isVisible());
        for (const char* name : kLabels)
            QVERIFY(!editor->findChild<QLabel*>(name)->isVisible());
        QVERIFY(textBox(editor)->isVisible());
        QCOMPARE(textBox(editor)->toPlainText(), QString("全家福不要液化"));
        QSignalSpy confirmed(editor, &ProductRequirement::productReq);
        textBox(editor)->setPlainText("");
        editor->findChild<QPushButton*>("pushButton")->click();
        QCOMPARE(confirmed.count(), 1);
        // An empty text is accepted in this mode, and the empty quantity is not asked for either.
        QCOMPARE(confirmed.first(), QVariantList({"", "", "", "", ""}));
        QTRY_VERIFY(guard.isNull());
    }

    // A quantity the user emptied is not handed on; a disabled one is handed on as shown.
    void emptyQuantity_data() {
        QTest::addColumn<bool>("isexist");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QStringList>("boxes");
        // Both rows start with no quantity. Only isexist differs, and it decides whether the field
        // is enabled and therefore whether the user is asked to fill it in.
        QTest::newRow("emptied") << false << "" << QStringList{"请输入数量"};
        QTest::newRow("disabled and empty") << true << "" << QStringList{};
    }

    void emptyQuantity() {
        QFETCH(bool, isexist);
        QFETCH(QString, stored);
        QFETCH(QStringList, boxes);
        Product p = sample("33", isexist, false);
        p.goodamount = stored;
        auto* editor = new ProductRequirement(nullptr);
        QPointer<ProductRequirement> guard(editor);
        editor->setProduct(ProductRequirement::ProductMode, p);
        editor->show();
        QSignalSpy confirmed(editor, &ProductRequirement::productReq);
        editor->findChild<QPushButton*>("pushButton")->click();
        QCOMPARE(m_boxes->texts(), boxes);
        if (boxes.isEmpty()) {
            QCOMPARE(confirmed.count(), 1);
            QTRY_VERIFY(guard.isNull());
            return;
        }
        QCOMPARE(m_boxes->last().title, QString("提示"));
        QCOMPARE(confirmed.count(), 0);
        // Gives pending events a turn, so that a close or deletion already queued could take
        // effect before the next check. The guard is tested first because the raw pointer must not
        // be used on a deleted editor.
        QCoreApplication::processEvents();
        QVERIFY(guard && editor->isVisible());
        // Typed in, it goes.
        QTest::keyClicks(field(editor, "lineEdit_number"), "3");
        editor->findChild<QPushButton*>("pushButton")->click();
        // The same spy has been watching since before the refused click, so a count of one also
        // confirms that the refusal emitted nothing.
        QCOMPARE(confirmed.count(), 1);
        QCOMPARE(confirmed.first().at(2).toString(), QString("3"));
        QTRY_VERIFY(guard.isNull());
    }

    // Rich text is shown formatted and handed back as its plain text; text that only
    // holds a "<" stays as typed.
    void htmlInPlainOut_data() {
        QTest::addColumn<QString>("descr");
        QTest::addColumn<QString>("plain");
        QTest::addColumn<bool>("formatted");
        QTest::newRow("html") << "<b>加粗</b> 与 <i>斜体</i>"
                              << "加粗 与 斜体" << true;
        // The text holds "<", ">" and "&", so treating it as markup could lose or alter
        // characters. It has to come back identical.
        QTest::newRow("a less-than") << "P数 < 40 & 张数 > 10"
                                     << "P数 < 40 & 张数 > 10" << false;
    }

    void htmlInPlainOut() {
        QFETCH(QString, descr);
        QFETCH(QString, plain);
        QFETCH(bool, formatted);
        for (int mode : {int(ProductRequirement::ProductMode), int(ProductRequirement::TextOnlyMode)}) {
            auto* editor = new ProductRequirement(nullptr);
            // The quantity is 1 because an empty one would stop the confirmation in product mode.
            // Category 12 leaves the other number fields out of play.
            editor->setRequirementInfo(mode, descr, "", "1", "", "12", "", false, false);
            QCOMPARE(textBox(editor)->toPlainText(), plain);
            // Relies on the way toHtml() spells bold text, as a font weight of 600. A Qt release
            // that writes another number would need this string changed.
            QCOMPARE(textBox(editor)->toHtml().contains("font-weight:600"), formatted);
            QSignalSpy confirmed(editor, &ProductRequirement::productReq);
            editor->findChild<QPushButton*>("pushButton")->click();
            QCOMPARE(confirmed.first().at(0).toString(), plain);
        }
    }

    // Keys typed into each field, one by one, and what the field then holds.
    void validators_data() {
        QTest::addColumn<bool>("sheetDialog");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::newRow("requirement: 0") << false << "0"
                                        << "0";
        QTest::newRow("requirement: 05") << false << "05"
                                         << "05";
        QTest::newRow("requirement: 7") << false << "7"
                                        << "7";
        QTest::newRow("requirement: a") << false << "a"
                                        << "";
        // Refused characters are dropped one at a time while the rest of the typing goes on, so
        // "1a2-" leaves "12".
        QTest::newRow("requirement: 1a2-") << false << "1a2-"
                                           << "12";
        QTest::newRow("sheets: 0") << true << "0"
                                   << "";
        // A leading zero is refused here, unlike in the requirement editor: the 0 is dropped, and
        // the 5 then arrives in an empty field and is kept.
        QTest::newRow("sheets: 05") << true << "05"
                                    << "5";
        QTest::newRow("sheets: 5") << true << "5"
                                   << "5";
        QTest::newRow("sheets: 120") << true << "120"
                                     << "120";
        QTest::newRow("sheets: a") << true << "a"
                                   << "";
    }

    void validators() {
        QFETCH(bool, sheetDialog);
        QFETCH(QString, typed);
        std::unique_ptr<QWidget> window;
        QList<QLineEdit*> fields;
        if (sheetDialog) {
            window.reset(new SettingZhangshu(nullptr));
            fields << field(window.get(), "lineEdit");
        } else {
            auto* editor = new ProductRequirement(nullptr);
            // The unique_ptr owns this window, so the editor must not also delete itself on
            // closing.
            editor->setAttribute(Qt::WA_DeleteOnClose, false);
            // Category 33 with both flags off, together with the setting from init(), enables all
            // four fields. A disabled field would ignore the typed keys.
            editor->setProduct(ProductRequirement::ProductMode, sample("33", false, false));
            window.reset(editor);
            for (const char* name : kFields)
                fields << field(editor, name);
        }
        for (QLineEdit* f : fields) {
            // The editor's fields were filled from the sample, and leftover digits would mix with
            // the typed ones.
            f->clear();
            QTest::keyClicks(f, typed);
            QTEST(f->text(), "kept");
        }
    }

    void sheetDialog() {
        SettingZhangshu dialog(nullptr);
        QCOMPARE(dialog.windowTitle(), QString("张数"));
        // A fixed size, 91 high and at least 125 wide: as wide as its title needs in a
        // window manager's frame, so it never reads "…".
        QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
        QCOMPARE(dialog.minimumHeight(), 91);
        QVERIFY(dialog.minimumWidth() >= 125);
        QVERIFY(dialog.minimumWidth() >= TitleFit::widthForTitle(&dialog));
        QVERIFY(!(dialog.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        // This dialog does not delete itself on closing, which is what allows it to live on the
        // stack here and in sheetConfirm().
        QVERIFY(!dialog.testAttribute(Qt::WA_DeleteOnClose));
        QLineEdit* f = field(&dialog, "lineEdit");
        QVERIFY(f->text().isEmpty());
        QCOMPARE(f->size(), QSize(51, 21));
        // This mode masks the digits on screen when the field is not being edited; text() still
        // returns what was typed.
        QCOMPARE(f->echoMode(), QLineEdit::PasswordEchoOnEdit);
        auto* button = dialog.findChild<QPushButton*>("pushButton");
        QCOMPARE(button->text(), QString("确定"));
        QCOMPARE(button->font().pointSize(), 10);
        QVERIFY(button->isDefault());
    }

    // Empty: told and kept open. Typed: emitted by the button or by Return. Escape or
    // closing the window: nothing.
    void sheetConfirm_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("how");
        QTest::addColumn<QStringList>("emitted");
        QTest::addColumn<QStringList>("boxes");
        QTest::newRow("empty") << ""
                               << "button" << QStringList{} << QStringList{"请输入张数"};
        QTest::newRow("5 by the button") << "5"
                                         << "button" << QStringList{"5"} << QStringList{};
        QTest::newRow("12 by Return") << "12"
                                      << "return" << QStringList{"12"} << QStringList{};
        // The last two rows type a valid number first, so the missing signal is due to the way of
        // leaving and not to an empty field.
        QTest::newRow("Escape") << "8"
                                << "escape" << QStringList{} << QStringList{};
        QTest::newRow("closed") << "8"
                                << "close" << QStringList{} << QStringList{};
    }

    void sheetConfirm() {
        QFETCH(QString, typed);
        QFETCH(QString, how);
        QFETCH(QStringList, emitted);
        QFETCH(QStringList, boxes);
        SettingZhangshu dialog(nullptr);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QLineEdit* f = field(&dialog, "lineEdit");
        QTest::keyClicks(f, typed);
        // Must be attached before the action below, since a spy records only what is emitted after
        // its creation.
        QSignalSpy sent(&dialog, &SettingZhangshu::sendZhangshu);
        if (how == "button")
            dialog.findChild<QPushButton*>("pushButton")->click();
        else if (how == "return")
            QTest::keyClick(f, Qt::Key_Return);
        else if (how == "escape")
            QTest::keyClick(f, Qt::Key_Escape);
        else
            dialog.close();
        // Gathers each emission and not just the first, so a number sent twice for one
        // confirmation would fail the comparison.
        QStringList got;
        for (const QList<QVariant>& args : sent)
            got << args.first().toString();
        QCOMPARE(got, emitted);
        QCOMPARE(m_boxes->texts(), boxes);
        if (!boxes.isEmpty())
            QCOMPARE(m_boxes->last().title, QString("提示"));
        // Only the refused confirmation keeps the dialog open.
        QCOMPARE(dialog.isVisible(), !boxes.isEmpty());
    }

private:
    // Exists only between init() and cleanup(), so each row counts its own boxes from zero.
    std::unique_ptr<BoxRecorder> m_boxes;
};

// Supplies main() with an application object, which widgets need. The moc file is included after
// it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestProductEditors)
#include "tst_producteditors.moc"
