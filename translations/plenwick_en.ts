<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>ListImport</name>
    <message numerus="yes">
        <source>List %1 counts %n task(s) but holds %2 values</source>
        <translation>
            <numerusform>List %1 counts %n task but holds %2 values</numerusform>
            <numerusform>List %1 counts %n tasks but holds %2 values</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n list(s) imported from %1 (key %2), after your own lists.</source>
        <translation>
            <numerusform>%n list imported from %1 (key %2), after your own lists.</numerusform>
            <numerusform>%n lists imported from %1 (key %2), after your own lists.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>TForm1</name>
    <message numerus="yes">
        <source>Your lists could not be saved.

%1

Plenwick keeps them and tries again with each change and every %n second(s), without saying so again until a save succeeds. File &gt; Export to a Text File keeps a copy of them meanwhile.</source>
        <translation>
            <numerusform>Your lists could not be saved.

%1

Plenwick keeps them and tries again with each change and every %n second, without saying so again until a save succeeds. File &gt; Export to a Text File keeps a copy of them meanwhile.</numerusform>
            <numerusform>Your lists could not be saved.

%1

Plenwick keeps them and tries again with each change and every %n seconds, without saying so again until a save succeeds. File &gt; Export to a Text File keeps a copy of them meanwhile.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>TSyncDialog</name>
    <message numerus="yes">
        <source>Connected. The account has %n task list(s).</source>
        <translation>
            <numerusform>Connected. The account has %n task list.</numerusform>
            <numerusform>Connected. The account has %n task lists.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Reading %L1 of %Ln list(s)…</source>
        <translation>
            <numerusform>Reading %L1 of %Ln list…</numerusform>
            <numerusform>Reading %L1 of %Ln lists…</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Sending %L1 of %Ln task(s)…</source>
        <translation>
            <numerusform>Sending %L1 of %Ln task…</numerusform>
            <numerusform>Sending %L1 of %Ln tasks…</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln task(s) completed elsewhere</source>
        <translation>
            <numerusform>%Ln task completed elsewhere</numerusform>
            <numerusform>%Ln tasks completed elsewhere</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln task(s) deleted elsewhere</source>
        <translation>
            <numerusform>%Ln task deleted elsewhere</numerusform>
            <numerusform>%Ln tasks deleted elsewhere</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln list(s) deleted elsewhere</source>
        <translation>
            <numerusform>%Ln list deleted elsewhere</numerusform>
            <numerusform>%Ln lists deleted elsewhere</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln task(s) from the server</source>
        <translation>
            <numerusform>%Ln task from the server</numerusform>
            <numerusform>%Ln tasks from the server</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln list(s) from the server</source>
        <translation>
            <numerusform>%Ln list from the server</numerusform>
            <numerusform>%Ln lists from the server</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln task(s) sent</source>
        <translation>
            <numerusform>%Ln task sent</numerusform>
            <numerusform>%Ln tasks sent</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln list(s) sent</source>
        <translation>
            <numerusform>%Ln list sent</numerusform>
            <numerusform>%Ln lists sent</numerusform>
        </translation>
    </message>
</context>
</TS>
