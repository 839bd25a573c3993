#pragma once

#include <QString>

#include <cstdio>
#include <optional>

namespace SecretInput {

// The longest secret line taken, in bytes.
inline constexpr int MaxBytes = 4096;

// Reads one line (a password) from `in`: without echo when it is a
// terminal, the prompt going to `prompt` then; from a pipe as it comes.
// The line end is not part of it. Nothing when the input ended before
// any character or the line is longer than MaxBytes.
std::optional<QString> readLine(std::FILE *in, std::FILE *prompt, const QString &promptText);

} // namespace SecretInput
