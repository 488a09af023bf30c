/*
 * Answers each host query from a public field, so a test changes one fact by assigning that field
 * before the code under test reads it.
 */
#pragma once

#include "core/ports/HostInfo.h"

namespace kavel::testing {

// Host facts a test sets field by field.
class FakeHostInfo : public HostInfo
{
public:
    QString host = QStringLiteral("test-machine");
    QStringList languages;
    // The argument list holds a single entry by default.
    QStringList args { QStringLiteral("kavel") };
    QMap<QString, QString> env;
    BundleInfo bundle { QStringLiteral("app.kavel.Kavel"), QStringLiteral("0.1.0"), QStringLiteral("1"), {} };
    QString resources;
    QString executable = QStringLiteral("/usr/bin/kavel");
    QString workingDirectory = QStringLiteral("/nonexistent");

    QString hostName() const override { return host; }
    QStringList preferredLanguages() const override { return languages; }
    QStringList arguments() const override { return args; }
    QMap<QString, QString> environment() const override { return env; }
    BundleInfo bundleInfo() const override { return bundle; }
    QString resourceDirectory() const override { return resources; }
    QString executablePath() const override { return executable; }
    QString currentDirectory() const override { return workingDirectory; }
};

} // namespace kavel::testing
