#pragma once
// The command lines of cmd.txt and the command interpreter of the chat line.

void readCommandFile();
void runCommand();
