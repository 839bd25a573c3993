/*
 * Reads one secret line byte by byte, with terminal echo switched off around the loop and the
 * saved settings put back before the result is judged.
 */
#include "platform/uSecretInput.h"

#include <QByteArray>

#include <termios.h>
#include <unistd.h>

namespace SecretInput {

std::optional<QString> readLine(std::FILE *in, std::FILE *prompt, const QString &promptText)
{
    const int fd = fileno(in);
    const bool terminal = fd >= 0 && isatty(fd);
    termios saved {};
    bool echoOff = false;
    if (terminal && tcgetattr(fd, &saved) == 0) {
        std::fputs(qPrintable(promptText), prompt);
        std::fflush(prompt);
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        // With ECHO off, ECHONL still echoes the newline, so later output starts on a fresh line.
        quiet.c_lflag |= ECHONL;
        echoOff = tcsetattr(fd, TCSAFLUSH, &quiet) == 0;
    }
    QByteArray line;
    bool ended = true;
    for (int c = std::fgetc(in); c != EOF; c = std::fgetc(in)) {
        ended = false;
        if (c == '\n')
            break;
        // 4096 bytes pass; one more before the newline empties the line and sets ended, so the
        // test below returns nothing.
        if (line.size() >= MaxBytes) {
            line.clear();
            ended = true;
            break;
        }
        line.append(char(c));
    }
    if (echoOff)
        tcsetattr(fd, TCSAFLUSH, &saved);
    // A bare newline leaves ended false and gives an empty string, not nothing.
    if (ended && line.isEmpty())
        return std::nullopt;
    if (line.endsWith('\r'))
        line.chop(1);
    QString text = QString::fromUtf8(line);
    // The bytes held the secret: they do not linger in freed memory.
    line.fill('\0');
    return text;
}

} // namespace SecretInput
