#pragma once
// The program's help, made from the description rows when the program is built: per language one
// HTML page per help context and an index. A context's page holds every registered class of that
// context: its type name and class name, its library page, its designator prefix, its pins (a
// device's channels with their ranges), the rows of its properties dialog with their captions and
// ranges, and its hint. services/HelpPages.h says where the pages lie and how a topic opens.
#include <map>
#include <string>

// File name ("index.html", "18235.html") -> page, UTF-8, in language 0, 1 or 2. Needs the classes
// registered (RegisterAllClasses).
std::map<std::string, std::string> MakeHelpPages(int language);

// The help context of every registered block, element and device class, by class name.
std::map<std::string, int> RegisteredHelpContexts();
