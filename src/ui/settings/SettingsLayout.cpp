/*
 * Small builders for the settings tabs' layout: a titled group box added to a column, and a busy
 * indicator made of an endless progress bar above a centred label.
 */
#include "ui/settings/SettingsLayout.h"

#include "ui/settings/SettingsText.h"

#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace kavel::SettingsLayout {

namespace {
constexpr int kBarHeight = 8;
} // namespace

QVBoxLayout *addSection(QVBoxLayout *column, const QString &title, QWidget *parent)
{
    auto *box = new QGroupBox(title, parent);
    auto *layout = new QVBoxLayout(box);
    column->addWidget(box);
    return layout;
}

QWidget *progressIndicator(const QString &label, QWidget *parent)
{
    auto *indicator = new QWidget(parent);
    auto *column = new QVBoxLayout(indicator);
    column->setContentsMargins(0, 0, 0, 0);
    auto *busy = new QProgressBar(indicator);
    // A range of 0 to 0 makes QProgressBar show a busy animation instead of a fraction.
    busy->setRange(0, 0);
    busy->setTextVisible(false);
    busy->setMaximumHeight(kBarHeight);
    busy->setAccessibleName(label);
    column->addWidget(busy);
    column->addWidget(new QLabel(label, indicator), 0, Qt::AlignHCenter);
    column->addStretch();
    return indicator;
}

} // namespace kavel::SettingsLayout
