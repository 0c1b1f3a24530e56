# cmake -DDESKTOP=in -DMETAINFO=in -DOUT_DIR=dir "-DTS_FILES=a.ts;b.ts" -P TranslateEntries.cmake
#
# Writes plenwick.desktop and the metainfo file into OUT_DIR with every
# language's translation of their texts beside the English one: a desktop
# line "Comment=text" gains "Comment[de]=Text", a metainfo line
# "<summary>text</summary>" gains "<summary xml:lang="de">Text</summary>",
# and "<keyword>" lines come from the translated keyword list. The
# translations are the "DesktopEntry" texts of the program's .ts files;
# unfinished ones are left out.

cmake_minimum_required(VERSION 3.25)

# A file's lines as a list; ";" inside a line is kept as SEMICOLON.
function(read_lines path out)
    file(READ "${path}" text)
    string(REPLACE ";" "SEMICOLON" text "${text}")
    string(REPLACE "\n" ";" text "${text}")
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

function(xml_unescaped text out)
    string(REPLACE "&lt;" "<" text "${text}")
    string(REPLACE "&gt;" ">" text "${text}")
    string(REPLACE "&quot;" "\"" text "${text}")
    string(REPLACE "&apos;" "'" text "${text}")
    string(REPLACE "&amp;" "&" text "${text}")
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

# For each language: LANG_<lang>_<index> holds the translation of the
# SOURCE_<index> text.
set(languages "")
set(source_count 0)
foreach(ts IN LISTS TS_FILES)
    get_filename_component(name "${ts}" NAME_WE)
    string(REGEX REPLACE "^plenwick_" "" lang "${name}")
    list(APPEND languages ${lang})
    read_lines("${ts}" lines)
    set(context "")
    set(source "")
    foreach(line IN LISTS lines)
        if(line MATCHES "<name>(.*)</name>")
            set(context "${CMAKE_MATCH_1}")
        elseif(context STREQUAL "DesktopEntry" AND line MATCHES "<source>(.*)</source>")
            set(source "${CMAKE_MATCH_1}")
        elseif(context STREQUAL "DesktopEntry" AND line MATCHES "<translation>(.+)</translation>")
            # The same index for the same English text in every file.
            set(index -1)
            foreach(i RANGE ${source_count})
                if(DEFINED SOURCE_${i} AND "${SOURCE_${i}}" STREQUAL "${source}")
                    set(index ${i})
                endif()
            endforeach()
            if(index EQUAL -1)
                set(index ${source_count})
                set(SOURCE_${index} "${source}")
                math(EXPR source_count "${source_count} + 1")
            endif()
            set(LANG_${lang}_${index} "${CMAKE_MATCH_1}")
        endif()
    endforeach()
endforeach()

# The translations of an (escaped) English text: a list of "lang=text".
function(translations_of escaped out)
    set(result "")
    foreach(i RANGE ${source_count})
        if(DEFINED SOURCE_${i} AND "${SOURCE_${i}}" STREQUAL "${escaped}")
            foreach(lang IN LISTS languages)
                if(DEFINED LANG_${lang}_${i})
                    list(APPEND result "${lang}=${LANG_${lang}_${i}}")
                endif()
            endforeach()
        endif()
    endforeach()
    set(${out} "${result}" PARENT_SCOPE)
endfunction()

function(write_lines path lines)
    list(JOIN lines "\n" text)
    string(REPLACE "SEMICOLON" ";" text "${text}")
    file(WRITE "${path}" "${text}")
endfunction()

# The desktop file: translated keys follow their English line.
read_lines("${DESKTOP}" lines)
set(out "")
foreach(line IN LISTS lines)
    list(APPEND out "${line}")
    if(line MATCHES "^(GenericName|Comment|Keywords)=(.*)$")
        set(key "${CMAKE_MATCH_1}")
        # The .ts files hold the texts escaped for XML.
        string(REPLACE "&" "&amp;" english "${CMAKE_MATCH_2}")
        translations_of("${english}" found)
        foreach(pair IN LISTS found)
            string(REGEX MATCH "^([^=]+)=(.*)$" _ "${pair}")
            xml_unescaped("${CMAKE_MATCH_2}" text)
            list(APPEND out "${key}[${CMAKE_MATCH_1}]=${text}")
        endforeach()
    endif()
endforeach()
get_filename_component(desktop_name "${DESKTOP}" NAME)
write_lines("${OUT_DIR}/${desktop_name}" "${out}")

# The metainfo file: a translated summary follows the English one, and each
# language's keywords follow the English keywords.
read_lines("${METAINFO}" lines)
set(out "")
set(keywords "")
foreach(line IN LISTS lines)
    if(line MATCHES "^( *)</keywords>")
        set(indent "${CMAKE_MATCH_1}")
        translations_of("${keywords}" found)
        foreach(pair IN LISTS found)
            string(REGEX MATCH "^([^=]+)=(.*)$" _ "${pair}")
            set(lang "${CMAKE_MATCH_1}")
            string(REPLACE "SEMICOLON" ";" words "${CMAKE_MATCH_2}")
            foreach(word IN LISTS words)
                if(NOT word STREQUAL "")
                    list(APPEND out "${indent}  <keyword xml:lang=\"${lang}\">${word}</keyword>")
                endif()
            endforeach()
        endforeach()
    endif()
    list(APPEND out "${line}")
    if(line MATCHES "^( *)<summary>(.*)</summary>$")
        set(indent "${CMAKE_MATCH_1}")
        translations_of("${CMAKE_MATCH_2}" found)
        foreach(pair IN LISTS found)
            string(REGEX MATCH "^([^=]+)=(.*)$" _ "${pair}")
            list(APPEND out "${indent}<summary xml:lang=\"${CMAKE_MATCH_1}\">${CMAKE_MATCH_2}</summary>")
        endforeach()
    elseif(line MATCHES "^ *<keyword>(.*)</keyword>$")
        # The English keywords, joined as the desktop file gives them.
        string(APPEND keywords "${CMAKE_MATCH_1}SEMICOLON")
    endif()
endforeach()
get_filename_component(metainfo_name "${METAINFO}" NAME)
write_lines("${OUT_DIR}/${metainfo_name}" "${out}")
