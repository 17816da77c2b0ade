#pragma once

#include <QWidget>

// Who makes the program and where to reach them: the last row of the
// preferences window.
class DeveloperRow : public QWidget {
    Q_OBJECT

public:
    explicit DeveloperRow(QWidget *parent = nullptr);
};
