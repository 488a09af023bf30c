#pragma once

#include <QVariantMap>
#include <QWidget>

namespace kavel {

// The application's mark, name, version and what it does.
class AboutSettingsTab : public QWidget
{
    Q_OBJECT

public:
    explicit AboutSettingsTab(const QVariantMap &infoDictionary, QWidget *parent = nullptr);
};

} // namespace kavel
