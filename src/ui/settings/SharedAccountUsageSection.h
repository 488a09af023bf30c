/*
 * Declares a widget that shows an account's shared usage on one of three stacked pages: loading, a
 * message, or figures. It holds the view model by reference, so the view model must outlive it,
 * and keeps raw pointers to the labels it rewrites on each render; these start null and are set by
 * the build methods.
 */
#pragma once

#include <QWidget>

class QFormLayout;
class QLabel;
class QProgressBar;
class QStackedLayout;

namespace kavel {

class AccountUsageViewModel;
struct AccountUsageSummary;

// The shared budget of the signed-in account: loading, a message, or its figures.
class SharedAccountUsageSection : public QWidget
{
    Q_OBJECT

public:
    explicit SharedAccountUsageSection(AccountUsageViewModel &viewModel, QWidget *parent = nullptr);

    // "Active", "Limit reached", or "Limit reached until <date>".
    static QString statusText(const AccountUsageSummary &usage);

private:
    void render();
    QWidget *buildLoading();
    QWidget *buildMessage();
    QWidget *buildFigures();

    AccountUsageViewModel &m_viewModel;
    QStackedLayout *m_pages;
    QWidget *m_loadingPage = nullptr;
    QWidget *m_messagePage = nullptr;
    QWidget *m_figuresPage = nullptr;
    QLabel *m_message = nullptr;
    QLabel *m_headerIcon = nullptr;
    QLabel *m_headerDetail = nullptr;
    QLabel *m_remaining = nullptr;
    QLabel *m_used = nullptr;
    QLabel *m_allowance = nullptr;
    QLabel *m_window = nullptr;
    QLabel *m_status = nullptr;
    QProgressBar *m_progress = nullptr;
    QLabel *m_summary = nullptr;
    QWidget *m_availability = nullptr;
    QLabel *m_availabilityText = nullptr;
};

} // namespace kavel
