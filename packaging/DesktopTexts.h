// The texts of the menu entry (plenwick.desktop) and of the software
// centre's metadata, for translation beside the program's own: this file is
// not compiled, only read by lupdate. TranslateEntries.cmake writes each
// language's translations into the installed copies of both files, matched
// by their English text, so a text changed there must change here too.
static const char *const DesktopTexts[][2] = {
    QT_TRANSLATE_NOOP3("DesktopEntry", "To-Do List Manager", "the kind of program, in menus"),
    QT_TRANSLATE_NOOP3("DesktopEntry", "Keep to-do lists and their tasks in a small window",
                       "what the program does, in menus and the software centre"),
    QT_TRANSLATE_NOOP3("DesktopEntry", "todo;to-do;tasks;list;checklist;",
                       "search words: each ends in a semicolon, no spaces around them"),
};
