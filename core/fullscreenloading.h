// A dimmed layer over one busy widget with a white card in its centre: a spinning
// arc, a line of text and, when asked, a cancel button. At most one overlay exists
// per covered widget; the static operations show it, find it again by its widget
// and hide it.
#pragma once

#include <QMap>
#include <QString>
#include <QWidget>

class QGraphicsOpacityEffect;
class QLabel;
class QPropertyAnimation;
class QPushButton;
class QTimer;

class FullScreenLoading : public QWidget {
    Q_OBJECT

public:
    // Covers the parent's rectangle and follows its size; not shown.
    explicit FullScreenLoading(QWidget* parent = nullptr);
    ~FullScreenLoading() override;

    // Shows the parent's overlay with the text, creating and registering it when the
    // parent has none (a null parent gives a new, unregistered overlay every time).
    static FullScreenLoading* showLoading(QWidget* parent, const QString& text);
    // As showLoading, with the cancel button shown under the given caption.
    static FullScreenLoading* showCancellable(QWidget* parent, const QString& text,
                                              const QString& buttonText);
    // The parent's registered overlay, or null.
    static FullScreenLoading* find(QWidget* parent);

    void setText(const QString& text);
    void setCancelText(const QString& text);
    // The card is 120 x 150 with the button and 120 x 120 without it.
    void setCancelVisible(bool visible);
    // Stops the spinner, unregisters the overlay at once, fades it out and deletes it.
    void hideLoading();

signals:
    void cancelled();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildUi();
    void popIn();
    void centerCard();
    QSize cardSize() const;
    void onCancelClicked();

    QLabel* m_iconLabel = nullptr;
    QLabel* m_textLabel = nullptr;
    QWidget* m_card = nullptr;
    QPushButton* m_cancelButton = nullptr;
    QTimer* m_spinTimer = nullptr;
    int m_angle = 0;
    QPropertyAnimation* m_opacityAnimation = nullptr;
    QPropertyAnimation* m_popAnimation = nullptr;
    QGraphicsOpacityEffect* m_opacityEffect = nullptr;

    QWidget* m_covered = nullptr;  // the registry key, kept for the parent's destruction
    bool m_hiding = false;

    static QMap<QWidget*, FullScreenLoading*> m_instances;
};
