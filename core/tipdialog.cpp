#include "tipdialog.h"

#include "config.h"
#include "ui_tipdialog.h"

#include <QMovie>
#include <QPalette>

QString TipDialog::m_tipText;
int TipDialog::m_duration = 1500;

namespace {
const char* const kRefusalText = "照片已指定制作，无法移至汰片";
}

// The pictures live in the application library, which is static: the resource must
// be registered by name or the linker may leave it out of the program.
static void ensurePictures() {
    static const bool registered = []() {
        Q_INIT_RESOURCE(images);
        return true;
    }();
    Q_UNUSED(registered);
}

TipDialog::TipDialog(QWidget* parent)
    : QDialog(parent), ui(new Ui::TipDialog), m_movie(nullptr), m_timer(this) {
    ensurePictures();
    ui->setupUi(this);
    // Without a parent the notice is a window of its own: the task list names it by its text.
    setWindowTitle(m_tipText);
    // No window type: with a parent the tip is drawn inside it, without one it is a
    // frameless window of its own.
    setWindowFlags(Qt::FramelessWindowHint);
    setWindowOpacity(0.8);

    QPalette pal = ui->label->palette();
    pal.setColor(QPalette::WindowText, Qt::black);
    ui->label->setPalette(pal);
    connect(&m_timer, &QTimer::timeout, this, &TipDialog::onTimer);
    ui->label_gif->setFrameShape(QFrame::NoFrame);

    QString animation;
    if (Config::sampleDelEffect == QLatin1String("1")) {
        animation = QStringLiteral(":/Play/Image/Play/error.gif");
        m_duration = 2000;
    } else if (Config::sampleDelEffect == QLatin1String("2")) {
        animation = QStringLiteral(":/Play/Image/Play/cry.gif");
        m_duration = 2000;
    }
    if (m_tipText == QString::fromUtf8(kRefusalText)) {
        animation.clear();
        m_duration = 1000;
    }

    m_movie = new QMovie(this);
    // A movie without a file has nothing to play (and would only complain).
    if (!animation.isEmpty())
        m_movie->setFileName(animation);
    ui->label_gif->setMovie(m_movie);
    if (!animation.isEmpty())
        m_movie->start();
    ui->label_gif->show();
    ui->label->setText(m_tipText);
}

TipDialog::~TipDialog() {
    delete ui;
}

void TipDialog::startTimer() {
    m_timer.start(m_duration);
}

void TipDialog::onTimer() {
    m_movie->stop();
    ui->label_gif->hide();
    m_timer.stop();
    close();
    emit finishTipDailog();
}
