/*
 * Tests IconCatalog. For every symbol listed, it checks that the symbol has a theme name, that its
 * bundled fallback drawing renders visible pixels without any icon theme, and that icon() returns
 * a non-null icon. An unknown symbol must have no theme name and must fall back to the
 * application's own icon resource.
 */
#include "ui/IconCatalog.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTest>

using kavel::IconCatalog;

class TestIconCatalog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each listed symbol becomes its own data row named after itself, so a failure names the
    // symbol.
    void everySymbolHasAThemeNameAndADrawing_data()
    {
        QTest::addColumn<QString>("symbol");
        for (const char *symbol : { "character.book.closed",
                                    "character.book.closed.fill",
                                    "arrow.clockwise",
                                    "arrow.left.arrow.right",
                                    "arrow.right",
                                    "chart.line.uptrend.xyaxis.circle.fill",
                                    "checkmark.circle",
                                    "checkmark.circle.fill",
                                    "chevron.down",
                                    "clock.arrow.circlepath",
                                    "clock.badge.exclamationmark",
                                    "doc.text",
                                    "exclamationmark.octagon.fill",
                                    "exclamationmark.triangle.fill",
                                    "eye.slash",
                                    "gear",
                                    "globe",
                                    "hand.raised.fill",
                                    "info.circle",
                                    "keyboard",
                                    "person.crop.circle",
                                    "person.crop.circle.badge.checkmark",
                                    "text.alignleft",
                                    "text.badge.checkmark",
                                    "text.justify",
                                    "textformat.abc",
                                    "xmark.circle.fill" }) {
            QTest::newRow(symbol) << QString::fromLatin1(symbol);
        }
    }
    void everySymbolHasAThemeNameAndADrawing()
    {
        QFETCH(QString, symbol);
        QVERIFY(!IconCatalog::themeName(symbol).isEmpty());
        // The bundled drawing renders to something visible even without an icon theme.
        const QIcon fallback(IconCatalog::fallbackResource(symbol));
        // The fallback is rendered at 24 by 24. The scan stops at the first pixel with nonzero
        // alpha, so a fully transparent image fails.
        const QImage image = fallback.pixmap(24, 24).toImage();
        QVERIFY(!image.isNull());
        bool painted = false;
        for (int y = 0; y < image.height() && !painted; ++y) {
            for (int x = 0; x < image.width() && !painted; ++x) {
                painted = qAlpha(image.pixel(x, y)) > 0;
            }
        }
        QVERIFY2(painted, qPrintable(IconCatalog::fallbackResource(symbol)));
        // The catalog's icon must be usable whether it comes from a theme or from the fallback.
        QVERIFY(!IconCatalog::icon(symbol).isNull());
    }

    void unknownSymbolsFallBackToTheApplicationMark()
    {
        // An unknown symbol gets an empty theme name and the application's own icon file as its
        // fallback, and the application icon must still render.
        QCOMPARE(IconCatalog::themeName(QStringLiteral("no.such.symbol")), QString());
        QCOMPARE(IconCatalog::fallbackResource(QStringLiteral("no.such.symbol")), QStringLiteral(":/icons/kavel.svg"));
        QVERIFY(!IconCatalog::applicationIcon().pixmap(32, 32).isNull());
    }
};

QTEST_MAIN(TestIconCatalog)
#include "tst_iconcatalog.moc"
