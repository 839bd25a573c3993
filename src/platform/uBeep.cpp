#include "platform/uBeep.h"

#include <QApplication>
#include <QAudioFormat>
#include <QAudioSink>
#include <QBuffer>
#include <QMediaDevices>
#include <QTimer>

#include <cmath>
#include <numbers>

namespace {
// Longer than the tones by far: an audio system that never reports the end
// of the sound does not keep it (or the device) forever.
constexpr int PlayLimitMs = 1000;
} // namespace

void Beep()
{
    // QApplication::beep() goes straight to the platform plugin, which only
    // a graphical application has.
    if (qGuiApp)
        QApplication::beep();
}

QByteArray BeepTones::Samples()
{
    const int perTone = SampleRate * ToneMs / 1000;
    QByteArray data;
    data.reserve(int(std::size(Frequencies)) * perTone * 2);
    for (const int frequency : Frequencies) {
        for (int i = 0; i < perTone; ++i) {
            // A few milliseconds of fade at both ends keep the tones from clicking.
            const double fade = std::min({ 1.0, i / 100.0, (perTone - i) / 100.0 });
            const double v = std::sin(2 * std::numbers::pi * frequency * i / SampleRate);
            const qint16 sample = qint16(v * fade * 0.5 * 32767);
            data.append(char(sample & 0xFF));
            data.append(char((sample >> 8) & 0xFF));
        }
    }
    return data;
}

void ReminderBeep()
{
    if (!qGuiApp)
        return;
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    QAudioFormat format;
    format.setSampleRate(BeepTones::SampleRate);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    if (device.isNull() || !device.isFormatSupported(format)) {
        Beep();
        return;
    }
    // Made when the first reminder beeps, then kept.
    static const QByteArray samples = BeepTones::Samples();

    auto *sink = new QAudioSink(device, format, qApp);
    auto *buffer = new QBuffer(sink);
    buffer->setData(samples);
    buffer->open(QIODevice::ReadOnly);
    const auto finish = [sink] {
        sink->stop();
        sink->deleteLater();
    };
    QObject::connect(sink, &QAudioSink::stateChanged, sink, [sink, finish](QAudio::State state) {
        if (state == QAudio::IdleState || state == QAudio::StoppedState) {
            if (sink->property("done").toBool())
                return;
            sink->setProperty("done", true);
            QTimer::singleShot(0, sink, finish);
        }
    });
    QTimer::singleShot(PlayLimitMs, sink, finish);
    sink->start(buffer);
    if (sink->error() != QAudio::NoError) {
        sink->setProperty("done", true);
        sink->deleteLater();
        Beep();
    }
}
