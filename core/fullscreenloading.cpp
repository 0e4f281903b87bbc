/*
 * Covers a widget with a dimmed overlay that carries a card with a spinner, a text and an optional
 * cancel button. showLoading reuses the overlay registered for the widget in m_instances or builds
 * and registers a new one, then the card pops in while the overlay fades in. hideLoading takes the
 * overlay out of the map first and then fades it out, and the end of that fade deletes it. Event
 * filters keep the overlay as large as its parent and draw the spinner in place of the icon
 * label's own painting.
 */
#include "fullscreenloading.h"

#include <QEasingCurve>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QMetaMethod>
#include <QPainter>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QResizeEvent>
#include <QTimer>
#include <QVBoxLayout>

// Maps a covered widget to its current overlay. An overlay that is fading out is no longer listed,
// so a new one may stand for the same widget beside it; this is why an entry is removed only when
// it still points to the overlay removing it.
QMap<QWidget*, FullScreenLoading*> FullScreenLoading::m_instances;

namespace {
constexpr int kCardWidth = 120;
constexpr int kCardHeight = 120;
constexpr int kCardHeightWithButton = 150;
}  // namespace

FullScreenLoading::FullScreenLoading(QWidget* parent) : QWidget(parent), m_covered(parent) {
    buildUi();
    if (parent) {
        setGeometry(parent->rect());
        centerCard();
        // Follow the parent's size so the overlay always covers and blocks all of it.
        parent->installEventFilter(this);
        connect(parent, &QObject::destroyed, this, [this]() {
            if (m_instances.value(m_covered) == this)
                m_instances.remove(m_covered);
            deleteLater();
        });
    }
}

FullScreenLoading::~FullScreenLoading() {
    m_spinTimer->stop();
    if (m_covered && m_instances.value(m_covered) == this)
        m_instances.remove(m_covered);
}

void FullScreenLoading::buildUi() {
    // A plain QWidget subclass draws its style sheet background only with this attribute. The
    // sheet has no selector, so it also reaches the children, which therefore set backgrounds of
    // their own.
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("background-color: rgba(0, 0, 0, 100);"));

    m_card = new QWidget(this);
    m_card->setFixedSize(kCardWidth, kCardHeight);
    m_card->setStyleSheet(QStringLiteral("background-color: white;border-radius: 10px;"));
    auto* layout = new QVBoxLayout(m_card);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(10);

    m_iconLabel = new QLabel(m_card);
    m_iconLabel->setFixedSize(50, 50);
    m_iconLabel->setAlignment(Qt::AlignCenter);
    m_iconLabel->setStyleSheet(QStringLiteral("background: transparent;"));
    layout->addWidget(m_iconLabel, 0, Qt::AlignHCenter);

    m_textLabel = new QLabel(QStringLiteral("加载中..."), m_card);
    m_textLabel->setAlignment(Qt::AlignCenter);
    m_textLabel->setWordWrap(true);
    m_textLabel->setStyleSheet(QStringLiteral("color: #333333;font-size: 14px;background: transparent;"));
    layout->addWidget(m_textLabel);

    m_cancelButton = new QPushButton(QStringLiteral("取消"), m_card);
    m_cancelButton->setFixedSize(70, 28);
    m_cancelButton->setStyleSheet(QStringLiteral(
        "QPushButton {  background-color: #f0f0f0;  border: 1px solid #dcdfe6;  border-radius: 4px;  "
        "color: #606266;  font-size: 12px;}QPushButton:hover {  background-color: #e6e6e6;  border-color: "
        "#c0c4cc;}QPushButton:pressed {  background-color: #d9d9d9;}"));
    m_cancelButton->hide();
    layout->addWidget(m_cancelButton, 0, Qt::AlignHCenter);
    connect(m_cancelButton, &QPushButton::clicked, this, &FullScreenLoading::onCancelClicked);

    m_spinTimer = new QTimer(this);
    connect(m_spinTimer, &QTimer::timeout, this, [this]() {
        // Ten degrees a tick makes a full turn in 36 ticks, about 1.1 seconds at the 30 ms
        // interval showLoading sets.
        m_angle = (m_angle + 10) % 360;
        m_iconLabel->update();
    });

    m_opacityEffect = new QGraphicsOpacityEffect(this);
    m_opacityEffect->setOpacity(0.0);
    setGraphicsEffect(m_opacityEffect);
    m_opacityAnimation = new QPropertyAnimation(m_opacityEffect, "opacity", this);
    m_opacityAnimation->setDuration(200);
    m_opacityAnimation->setEasingCurve(QEasingCurve::InOutQuad);
    m_popAnimation = new QPropertyAnimation(m_card, "geometry", this);
    m_popAnimation->setDuration(300);
    m_popAnimation->setEasingCurve(QEasingCurve::OutBack);
    // The card may shrink only while it pops in; it keeps its fixed size otherwise.
    connect(m_popAnimation, &QPropertyAnimation::finished, this, [this]() {
        m_card->setFixedSize(cardSize());
        centerCard();
    });

    // The label has no picture of its own; eventFilter paints the arc when the label is asked to
    // paint.
    m_iconLabel->installEventFilter(this);
    centerCard();
}

QSize FullScreenLoading::cardSize() const {
    // isVisibleTo asks whether the button would show if the card did, so the answer is right even
    // before the overlay itself is on screen.
    return QSize(kCardWidth, m_cancelButton->isVisibleTo(m_card) ? kCardHeightWithButton : kCardHeight);
}

FullScreenLoading* FullScreenLoading::find(QWidget* parent) {
    if (!parent)
        return nullptr;
    return m_instances.value(parent, nullptr);
}

FullScreenLoading* FullScreenLoading::showLoading(QWidget* parent, const QString& text) {
    FullScreenLoading* overlay = find(parent);
    // A reused overlay keeps its spinner angle and, if visible, does not pop in again; only its
    // text and stacking order change.
    if (overlay) {
        overlay->setText(text);
        overlay->raise();
        if (!overlay->isVisible()) {
            overlay->show();
            overlay->popIn();
        }
        return overlay;
    }
    overlay = new FullScreenLoading(parent);
    overlay->setText(text);
    overlay->raise();
    overlay->show();
    overlay->m_angle = 0;
    overlay->m_spinTimer->start(30);
    overlay->popIn();
    // Without a parent the overlay is not registered, so find cannot return it and the next call
    // builds another.
    if (parent)
        m_instances.insert(parent, overlay);
    return overlay;
}

FullScreenLoading* FullScreenLoading::showCancellable(QWidget* parent, const QString& text,
                                                      const QString& buttonText) {
    FullScreenLoading* overlay = showLoading(parent, text);
    overlay->setCancelText(buttonText);
    overlay->setCancelVisible(true);
    return overlay;
}

void FullScreenLoading::setText(const QString& text) {
    m_textLabel->setText(text);
}

void FullScreenLoading::setCancelText(const QString& text) {
    m_cancelButton->setText(text);
}

void FullScreenLoading::setCancelVisible(bool visible) {
    m_cancelButton->setVisible(visible);
    // A pop-in under way ends at once in the new size.
    if (m_popAnimation->state() == QAbstractAnimation::Running)
        m_popAnimation->stop();
    // Stopping an animation before its end does not emit finished, so the fixed size and the
    // position that handler would restore are set here.
    m_card->setFixedSize(cardSize());
    centerCard();
}

void FullScreenLoading::popIn() {
    const QSize size = cardSize();
    const int x = (width() - size.width()) / 2;
    const int y = (height() - size.height()) / 2;
    m_popAnimation->stop();
    // The fixed size from before would hold the card at full size; both limits are lifted so the
    // animation can start smaller and, with the OutBack curve, briefly overshoot.
    m_card->setMinimumSize(0, 0);
    m_card->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    // Starts at half size about the same centre: in an 800 by 600 overlay the 120 by 120 card
    // grows from 60 by 60 at (370, 270) to full size at (340, 240).
    const QRect start(x + size.width() / 4, y + size.height() / 4, size.width() / 2, size.height() / 2);
    m_card->setGeometry(start);
    m_popAnimation->setStartValue(start);
    m_popAnimation->setEndValue(QRect(QPoint(x, y), size));
    m_popAnimation->start();

    m_opacityAnimation->stop();
    m_opacityAnimation->setStartValue(0.0);
    m_opacityAnimation->setEndValue(1.0);
    m_opacityAnimation->start();
}

void FullScreenLoading::hideLoading() {
    if (m_spinTimer->isActive())
        m_spinTimer->stop();
    if (m_covered && m_instances.value(m_covered) == this)
        m_instances.remove(m_covered);
    m_opacityAnimation->stop();
    // Starts from the opacity reached so far, so hiding during the fade-in does not flash to full
    // strength first.
    m_opacityAnimation->setStartValue(m_opacityEffect->opacity());
    m_opacityAnimation->setEndValue(0.0);
    // The deletion is connected here and not in buildUi, because the same animation also runs the
    // fade-in, whose end must leave the overlay alive. The flag keeps a second call from
    // connecting again; it merely restarts the fade.
    if (!m_hiding) {
        m_hiding = true;
        connect(m_opacityAnimation, &QPropertyAnimation::finished, this, &QObject::deleteLater);
    }
    m_opacityAnimation->start();
}

void FullScreenLoading::onCancelClicked() {
    emit cancelled();
    // With a listener connected, the overlay stays until that listener hides it; with none, the
    // click closes it.
    if (!isSignalConnected(QMetaMethod::fromSignal(&FullScreenLoading::cancelled)))
        hideLoading();
}

void FullScreenLoading::centerCard() {
    if (!parentWidget())
        return;
    m_card->move((width() - m_card->width()) / 2, (height() - m_card->height()) / 2);
}

bool FullScreenLoading::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_iconLabel && event->type() == QEvent::Paint) {
        QPainter painter(m_iconLabel);
        painter.setRenderHint(QPainter::Antialiasing);
        const int side = m_iconLabel->width();
        // With the origin in the middle of the label, the rotation turns the arc about its own
        // centre. For the 50 pixel label the radius is int(17.5) = 17, which leaves room for the 3
        // pixel pen.
        painter.translate(side / 2, side / 2);
        painter.rotate(m_angle);
        QPen pen(QColor(QStringLiteral("#409EFF")), 3);
        pen.setCapStyle(Qt::RoundCap);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        const int r = int(side * 0.35);
        // Angles count in sixteenths of a degree, so this is three quarters of a circle.
        painter.drawArc(QRect(-r, -r, 2 * r, 2 * r), 0, 270 * 16);
        // The paint event ends here, otherwise the label would go on to paint itself.
        return true;
    }
    if (watched == parentWidget() && watched == m_covered && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    // The parent's resize is passed on, not consumed, so the parent still handles it.
    return QWidget::eventFilter(watched, event);
}

void FullScreenLoading::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
}

void FullScreenLoading::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // During a pop-in the animation goes on to the position computed for the old size; its
    // finished handler centres the card again.
    centerCard();
}
