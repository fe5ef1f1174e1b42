// Small services of the operating system: message boxes, debugger output, resources
// compiled into the executable, the version of SDL.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

enum class MessageBoxIcon { Information, Warning };
// A modal box with an OK button. The text also goes to standard error ("title: text"),
// which is all there is without a display.
void ShowMessageBox(std::string_view title, std::string_view text,
                    MessageBoxIcon icon = MessageBoxIcon::Information);
// Sends every later message box to standard error, display or not: tests and tools call
// this so that no box waits for a click.
void SetMessageBoxesToStderr(bool toStderr);
// Diagnostic text for developers (standard error).
void DebugOutput(std::string_view text);

// A resource compiled into the executable, found by type ("RCDATA", "WAV", "BITMAP",
// "ICON") and name, both compared without regard to case. Empty when absent.
std::span<const std::byte> FindResource(std::string_view type, std::string_view name);

// The most memory the process has held resident so far, in MiB.
double PeakResidentMiB();

// The version of SDL the game runs on, as the library itself reports it ("2.26.5").
std::string SdlVersion();
