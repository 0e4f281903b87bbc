#include "useraction.h"

#include <QMetaType>
#include <QNetworkReply>
#include <QSet>
#include <QVariant>

namespace Net {

struct UserAction::State {
    QSet<QString> told;  // the HTTP statuses whose box has been shown for the action
};

}  // namespace Net

Q_DECLARE_METATYPE(Net::UserAction::Tag)

namespace Net {

namespace {
// The reply's action, kept as a property so that it goes with the reply.
const char kActionProperty[] = "userAction";

thread_local UserAction::Tag t_current;
}  // namespace

UserAction::UserAction() : m_previous(t_current) {
    if (!t_current)
        t_current = std::make_shared<State>();
}

UserAction::UserAction(Tag tag) : m_previous(t_current) {
    t_current = std::move(tag);
}

UserAction::UserAction(const QNetworkReply* reply) : UserAction(of(reply)) {}

UserAction::~UserAction() {
    t_current = std::move(m_previous);
}

UserAction::Tag UserAction::current() {
    return t_current;
}

UserAction::Tag UserAction::of(const QNetworkReply* reply) {
    if (!reply)
        return Tag();
    return reply->property(kActionProperty).value<Tag>();
}

void UserAction::attach(QNetworkReply* reply) {
    const Tag action = t_current ? t_current : std::make_shared<State>();
    reply->setProperty(kActionProperty, QVariant::fromValue(action));
}

bool UserAction::takeFailure(const QNetworkReply* reply, const QString& status) {
    const Tag action = of(reply);
    if (!action)
        return true;
    if (action->told.contains(status))
        return false;
    action->told.insert(status);
    return true;
}

}  // namespace Net
