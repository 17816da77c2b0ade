// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/remotecommand.h"
#include "app/requestserver.h"

#include <QJsonObject>
#include <QObject>

class AppDelegate;
class ColorManager;

// Carries out the commands that other launches send to the running copy,
// through the same parts the tray menu and the preferences window use: a
// change of style or preset is a change of the stored setting.
class RemoteControl : public QObject {
    Q_OBJECT

public:
    // How long a hide waits for capture to close before it answers anyway.
    static constexpr int stopPatienceMs = 2000;

    // The delegate must have launched before the first request.
    explicit RemoteControl(AppDelegate &delegate, QObject *parent = nullptr);

    // Answers one request line: "ok", "error <why>" (a line for the user,
    // naming the valid choices), or for status one JSON object. A hide
    // answers once capture has closed; a quit answers, then ends the program.
    void handle(const QByteArray &request, const RequestServer::Reply &reply);

    // Makes a --mode, --next-mode or --preset change in store; returns why
    // it cannot (an unknown name) or an empty string.
    static QString changeSetting(const RemoteCommand &command, ColorManager &store);
    // What --status prints.
    QJsonObject status() const;

private:
    void stopAndAnswer(const RequestServer::Reply &reply);

    AppDelegate &m_delegate;
};
