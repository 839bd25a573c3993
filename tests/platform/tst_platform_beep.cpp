#include "TestMain.h"
#include "platform/uBeep.h"

#include <QtTest>

// The reminder's three tones as samples: 75 ms each at 250, 450 and 800 Hz.
class TestBeep : public QObject
{
    Q_OBJECT

private slots:
    void tones()
    {
        const QByteArray data = BeepTones::Samples();
        const int perTone = BeepTones::SampleRate * BeepTones::ToneMs / 1000;
        QCOMPARE(data.size(), 3 * perTone * 2);
        const auto sample = [&](int i) {
            return qint16(quint8(data[2 * i]) | (quint8(data[2 * i + 1]) << 8));
        };
        for (int tone = 0; tone < 3; ++tone) {
            // A sine of f Hz crosses zero upwards f times a second.
            int crossings = 0;
            int peak = 0;
            for (int i = tone * perTone + 1; i < (tone + 1) * perTone; ++i) {
                if (sample(i - 1) < 0 && sample(i) >= 0)
                    ++crossings;
                peak = std::max(peak, std::abs(int(sample(i))));
            }
            const double measured = crossings * 1000.0 / BeepTones::ToneMs;
            const int expected = BeepTones::Frequencies[tone];
            // The first crossing of a tone may fall on its first sample.
            QVERIFY2(std::abs(measured - expected) <= 2 * 1000.0 / BeepTones::ToneMs,
                     qPrintable(QStringLiteral("tone %1: %2 Hz").arg(tone).arg(measured)));
            QVERIFY(peak > 8000); // audible, not clipped to silence
        }
    }

    void reminderBeepReturnsAtOnce()
    {
        // Whether or not this machine has an audio output, the call only
        // starts the sound (or rings the bell).
        QElapsedTimer t;
        t.start();
        ReminderBeep();
        QVERIFY(t.elapsed() < 500);
        QTest::qWait(1200); // the bounded sound ends by itself
    }
};

DD_TEST_MAIN(TestBeep)
#include "tst_platform_beep.moc"
