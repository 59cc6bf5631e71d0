/*
 * Converts the uninstall command list between its text and an UninstallCommandList. Parsing splits
 * the text into commands, matches each name against those taken from the installer's forms, and
 * files the value under its kind; formatting writes the same forms back. Both sides use the forms
 * in core/UninstallCommands.h, so the names cannot drift apart. The order within one kind is kept,
 * but the order between kinds is not. One faulty command rejects the whole text with
 * UninstallCommandListError.
 */
#include "programs/uninst/UninstallCommandList.h"

#include "core/UninstallCommands.h"

using namespace UninstallCommandListText;

namespace {

// The command text up to and including "=", as the installer writes it ("-delDir="), and the text the
// value must begin with ("HKEY_LOCAL_MACHINE\" for -delRegKey), both taken from the installer's forms.
struct CommandName
{
    std::wstring_view name;
    std::wstring_view valuePrefix;
};

CommandName NameOf(const UninstallCommandForm& form)
{
    std::wstring_view opening = form.opening;
    while (!opening.empty() && (opening.front() == L' ' || opening.front() == L'"'))
        opening.remove_prefix(1);
    const size_t equals = opening.find(L'=');
    return {opening.substr(0, equals + 1), opening.substr(equals + 1)};
}

// Splits at spaces, except inside quotes, and removes the quotes. The results point into text,
// which must outlive them. An empty or blank text gives no commands.
std::vector<std::wstring_view> SplitCommands(std::wstring_view text)
{
    std::vector<std::wstring_view> commands;
    size_t i = 0;
    while (i < text.size())
    {
        if (text[i] == L' ')
        {
            ++i;
            continue;
        }
        if (text[i] == L'"')
        {
            // The closing quote must be followed by a space or the end of the text, so "-a=1"-b=2
            // is refused instead of being read as two commands. The error names the offset of the
            // opening quote.
            const size_t close = text.find(L'"', i + 1);
            if (close == std::wstring_view::npos || (close + 1 < text.size() && text[close + 1] != L' '))
                throw UninstallCommandListError(std::wstring(Unterminated) + std::to_wstring(i));
            commands.push_back(text.substr(i + 1, close - i - 1));
            i = close + 1;
            continue;
        }
        // Without a further space, find returns npos and min turns it into the end of the text. In
        // -a=1 -b=2 the first command ends at offset 4, where the loop then skips the space.
        const size_t end = std::min(text.find(L' ', i), text.size());
        commands.push_back(text.substr(i, end - i));
        i = end;
    }
    return commands;
}

unsigned ParseFeedback(std::wstring_view value, std::wstring_view command)
{
    // Exactly one digit is accepted, so the result is 0 to 9; an empty value or 10 is an error.
    if (value.size() != 1 || value[0] < L'0' || value[0] > L'9')
        throw UninstallCommandListError(std::wstring(BadValue) + std::wstring(command));
    return value[0] - L'0';
}

bool ParseYes(std::wstring_view value, std::wstring_view command)
{
    if (value == L"yes")
        return true;
    if (value == L"no")
        return false;
    throw UninstallCommandListError(std::wstring(BadValue) + std::wstring(command));
}

} // namespace

UninstallCommandList ParseUninstallCommandList(std::wstring_view text)
{
    namespace C = UninstallCommand;
    UninstallCommandList list;
    // Ties a command name to the list that collects its values. The pointers lead into the local
    // list and are used only before it is returned.
    struct PathCommand
    {
        CommandName name;
        std::vector<std::wstring>* target;
    };
    const PathCommand pathCommands[] = {
        {NameOf(C::StopSvc), &list.servicesToStop},       {NameOf(C::KillProc), &list.processesToEnd},
        {NameOf(C::ExecUninst), &list.uninstallPrograms}, {NameOf(C::DelPelvarhDir), &list.markerFiles},
        {NameOf(C::DelDir), &list.directories},           {NameOf(C::DelFile), &list.files},
        {NameOf(C::UnregSvc), &list.serviceExecutables},  {NameOf(C::UnregSvr), &list.serverFiles},
        {NameOf(C::DelRegKey), &list.registryKeys},       {NameOf(C::RestoreFile), &list.filesToRestore},
    };
    const CommandName feedback = NameOf(C::Feedback);
    const CommandName workDir = NameOf(C::WorkDir);
    // This form carries its own value, since the formatter adds it with an empty one. The name is
    // therefore cut behind "=", after the leading space is dropped.
    const std::wstring_view rmTnLsa = C::RmTnLsa.opening.substr(1);
    const std::wstring_view rmTnLsaName = rmTnLsa.substr(0, rmTnLsa.find(L'=') + 1);

    for (std::wstring_view command : SplitCommands(text))
    {
        const size_t equals = command.find(L'=');
        // The shortest text let through is a dash, one character and "=", such as -x=.
        if (command.size() < 3 || command[0] != L'-' || equals == std::wstring_view::npos)
            throw UninstallCommandListError(std::wstring(NotACommand) + std::wstring(command));
        // The name keeps its "=", as in NameOf, so a command must match in full and not just by
        // its beginning. The comparison is case-sensitive.
        const std::wstring_view name = command.substr(0, equals + 1);
        std::wstring_view value = command.substr(equals + 1);
        if (name == feedback.name)
        {
            list.feedback = ParseFeedback(value, command);
            continue;
        }
        if (name == rmTnLsaName)
        {
            list.removeTnLsa = ParseYes(value, command);
            continue;
        }
        const bool isWorkDir = name == workDir.name;
        const PathCommand* match = nullptr;
        for (const PathCommand& candidate : pathCommands)
            if (name == candidate.name.name)
                match = &candidate;
        if (!isWorkDir && !match)
            throw UninstallCommandListError(std::wstring(UnknownCommand) + std::wstring(command));
        const std::wstring_view prefix = match ? match->name.valuePrefix : std::wstring_view();
        if (value.size() <= prefix.size() || value.substr(0, prefix.size()) != prefix)
            throw UninstallCommandListError(std::wstring(BadValue) + std::wstring(command));
        // HKEY_LOCAL_MACHINE\Software\X is stored as Software\X, the form that formatting expects,
        // since the opening supplies the prefix again.
        value.remove_prefix(prefix.size());
        // A repeated working folder replaces the earlier one, whereas the other paths accumulate.
        if (isWorkDir)
            list.workDir = value;
        else
            match->target->emplace_back(value);
    }
    return list;
}

std::wstring FormatUninstallCommandList(const UninstallCommandList& list)
{
    namespace C = UninstallCommand;
    std::wstring text;
    auto add = [&text](const UninstallCommandForm& form, std::wstring_view value) {
        // Values are written as they are, without escaping, so a quote inside one would end the
        // command early when it is read back.
        text.append(form.opening).append(value).append(form.closing);
    };
    auto addEach = [&add](const UninstallCommandForm& form, const std::vector<std::wstring>& values) {
        for (const std::wstring& value : values)
            add(form, value);
    };
    // Written even when it is 0. A value above 9 would not be accepted by ParseFeedback.
    add(C::Feedback, std::to_wstring(list.feedback));
    if (!list.workDir.empty())
        add(C::WorkDir, list.workDir);
    addEach(C::StopSvc, list.servicesToStop);
    addEach(C::KillProc, list.processesToEnd);
    addEach(C::ExecUninst, list.uninstallPrograms);
    addEach(C::DelPelvarhDir, list.markerFiles);
    addEach(C::DelDir, list.directories);
    addEach(C::DelFile, list.files);
    addEach(C::RestoreFile, list.filesToRestore);
    addEach(C::UnregSvc, list.serviceExecutables);
    if (list.removeTnLsa)
        add(C::RmTnLsa, {});
    addEach(C::UnregSvr, list.serverFiles);
    addEach(C::DelRegKey, list.registryKeys); // the parsed value is the path below HKEY_LOCAL_MACHINE
    return text;
}
