// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <map>

// Runs a command-line tool with the environment given and returns its
// standard output; a tool that cannot start or fails fails the current test.
QString runTool(const QString &program, const QStringList &arguments, const QProcessEnvironment &environment);

// Polls until the condition holds; false after the time is up.
bool waitUntil(const std::function<bool()> &condition, int milliseconds = 10000);

// The sonolume program as a user starts it, with settings of its own (a
// scratch configuration folder holding the keys given) and the display
// system that the environment names. Ended when destroyed.
class StripProgram {
public:
    StripProgram(QProcessEnvironment environment, const std::map<QString, QString> &settings = {});
    ~StripProgram();
    StripProgram(const StripProgram &) = delete;
    StripProgram &operator=(const StripProgram &) = delete;

    bool running() const { return m_process.state() == QProcess::Running; }
    // Its environment: commands given in it reach this copy.
    QProcessEnvironment environment() const { return m_process.processEnvironment(); }
    // Edits its settings file as a user may while it runs.
    void changeSettings(const std::map<QString, QString> &settings);
    // Seconds of processor time its main thread has taken so far.
    double mainThreadSeconds() const;
    // How often its main thread has gone to sleep and woken so far.
    long long mainThreadWakeups() const;
    // What it wrote to standard error so far.
    QString errors();

private:
    QTemporaryDir m_home;
    QProcess m_process;
    QString m_errors;
};
