// Dialogs and desktop shell for window tests: every call is recorded in order, and the answers the
// user would give come from queues the test fills.
#pragma once

#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include <QString>

#include "app/platform/desktop_shell.h"
#include "app/platform/dialogs.h"
#include "app/widgets/text_conversion.h"

namespace morvane::testing {

class ScriptedDialogs : public Dialogs, public DesktopShell {
public:
    struct Call {
        // "info", "error", "yes_no", "choice", "two_buttons", "choose_folder", "open_url" or "open_folder"
        QString kind;
        QString text; // the message, title, address or folder
        bool operator==(const Call&) const = default;
    };

    std::vector<Call> calls;
    std::deque<bool> yes_no_answers;                                 // empty: "No"
    std::deque<std::optional<int>> choice_answers;                   // empty: closed without an answer
    std::deque<bool> two_button_answers;                             // empty: declined
    std::deque<std::optional<std::filesystem::path>> folder_answers; // empty: cancelled
    std::optional<std::string> shell_failure;                        // thrown by open_url and open_folder
    // Runs once while the next yes/no question is open, as the posted tasks a real modal box runs.
    std::function<void()> while_asking;

    void show_info(const QString& text) override { calls.push_back({"info", text}); }
    void show_error(const QString& text) override { calls.push_back({"error", text}); }

    bool ask_yes_no(const QString& text) override
    {
        calls.push_back({"yes_no", text});
        if (const auto run = std::exchange(while_asking, nullptr)) {
            run();
        }
        return next(yes_no_answers, false);
    }

    // Recorded as the text, a blank line and the answers joined by " / ".
    std::optional<int> ask_choice(const QString& text, const QStringList& answers) override
    {
        calls.push_back({"choice", text + "\n\n" + answers.join(" / ")});
        return next(choice_answers, std::optional<int>());
    }

    // Recorded like a choice.
    bool ask_two_buttons(const QString& text, const QString& accept_text, const QString& decline_text) override
    {
        calls.push_back({"two_buttons", text + "\n\n" + accept_text + " / " + decline_text});
        return next(two_button_answers, false);
    }

    std::optional<std::filesystem::path> choose_folder(const QString& title) override
    {
        calls.push_back({"choose_folder", title});
        return next(folder_answers, std::optional<std::filesystem::path>());
    }

    void open_url(const std::string& url) override
    {
        calls.push_back({"open_url", to_qstring(url)});
        fail_if_scripted();
    }

    void open_folder(const std::filesystem::path& folder) override
    {
        calls.push_back({"open_folder", path_to_qstring(folder)});
        fail_if_scripted();
    }

private:
    template <typename Answer> static Answer next(std::deque<Answer>& answers, Answer fallback)
    {
        if (answers.empty()) {
            return fallback;
        }
        Answer answer = answers.front();
        answers.pop_front();
        return answer;
    }

    void fail_if_scripted() const
    {
        if (shell_failure) {
            throw std::runtime_error(*shell_failure);
        }
    }
};

} // namespace morvane::testing
