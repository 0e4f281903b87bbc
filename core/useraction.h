// The requests one user action starts together, and how their failures are told.
//
// Opening an order, a search or 刷新 sends several loads at once; when the service does
// not answer they all fail alike, and the user is told once for the action, not once per
// load. Everything else the user does (a save, a crop record, a text, a quantity, a lock,
// an upload, a submit) is an action of its own: its failure is always told, and no box of
// another action stands for it.
//
// A request belongs to the action open on its thread when it is posted (Net::post, get,
// postForm and HttpRequest all hand their replies out through one place). Without an open
// action a request is an action of its own. Where the loads start:
//
//     const Net::UserAction opening;   // the requests posted while it lives share it
//     queryProducts();
//     getPicInfo();
//
// and a follow-up sent from an answer joins that answer's action (a quantity the service
// did not take reads the products again: the user's one action, told once):
//
//     const Net::UserAction follow(reply);
//     queryProducts();
//
// What an action has told lives as long as its requests (and the objects that keep its
// tag for a request still to come); the next action starts with nothing told. An action
// is used on the thread it was opened on. Keep it open only around code that posts, never
// around a box or anything else that runs the event loop: requests of other actions would
// join it.
#pragma once

#include <QString>

#include <memory>

class QNetworkReply;

namespace Net {

class UserAction {
public:
    struct State;
    // An action, kept by its requests and by whoever still sends for it.
    using Tag = std::shared_ptr<State>;

    // Opens a new action on the calling thread, or joins the one already open there (an
    // opening that reloads a pane is still one opening).
    UserAction();
    // The requests posted while it lives join tag's action; with a null tag each is an
    // action of its own, whatever is open around it.
    explicit UserAction(Tag tag);
    // As above with the action that reply belongs to: a follow-up sent from its answer.
    explicit UserAction(const QNetworkReply* reply);
    ~UserAction();
    UserAction(const UserAction&) = delete;
    UserAction& operator=(const UserAction&) = delete;

    // The action open on the calling thread, null when none is.
    static Tag current();
    // The action reply was posted in; null for a reply not sent through Net.
    static Tag of(const QNetworkReply* reply);
    // Gives reply the action open on its thread, or one of its own when none is open.
    // Every request to the service goes through here as it is sent.
    static void attach(QNetworkReply* reply);
    // Whether reply's network error with this HTTP status (empty: no HTTP answer) is to
    // be told: unless another request of the same action has already been told with the
    // same status. A request of its own is therefore always told. The status is recorded
    // as told for the action.
    static bool takeFailure(const QNetworkReply* reply, const QString& status);

private:
    Tag m_previous;
};

}  // namespace Net
