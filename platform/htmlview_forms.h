#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

namespace platform {

// The end of the web channel that the HTML view's own script calls when a
// form of the page is submitted; the page itself never runs scripts.
class FormSubmitBridge : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The name under which the script finds this object on the channel.
    static QString ChannelName();
    // The script that the view runs in its own world at document creation:
    // the web channel client and a listener that takes every form submission
    // in place of the page and hands it to this object.
    static QString CaptureScript();

    Q_INVOKABLE void submit(const QString& action, const QString& target, const QString& encType,
                            const QString& method, const QStringList& results);

signals:
    void submitted(const QString& action, const QString& target, const QString& encType, const QString& method,
                   const QStringList& results);
};

}  // namespace platform
