#!/bin/sh
# Starts the game through the launcher menu and does what the player chose.
# brumvel-play(1) does the same with DOSBox or Wine; this script shows the
# branches for commands of your own.
#
# Set the three commands below for your installation. Each may also be given
# in the environment of the same name.

# The launcher.
BRUMVEL_LAUNCHER=${BRUMVEL_LAUNCHER:-brumvel}
# PLACEHOLDER: installs the game; the installation writes the record
# c:\brumvel.dir that names the game's directory.
BRUMVEL_INSTALL=${BRUMVEL_INSTALL:-"echo brumvel.sh: set BRUMVEL_INSTALL to the installer's command"}
# PLACEHOLDER: starts the game in the current directory; the word
# "nosound" is added to play without sound.
BRUMVEL_GAME=${BRUMVEL_GAME:-"echo brumvel.sh: set BRUMVEL_GAME to the game's command"}

# The DOS drive table's prefix, found as the launcher finds it: $WINEPREFIX
# when set and not empty, else ~/.wine when HOME is set and not empty (with
# neither there are no drives, and never status 3). It is laid out as Wine
# lays out its own: drive C is drive_c, and dosdevices/c: a link to it
# (../drive_c). brumvel-play(1) makes one on its first run when the user has
# none, ~/.local/share/brumvel: to play on it here too, export WINEPREFIX
# with that path. Beside the table, the drive state that the launcher
# leaves: its first line is the directory it made current.
dos_state=${WINEPREFIX:-${HOME:+$HOME/.wine}}/dos-state

while :; do
    "$BRUMVEL_LAUNCHER"
    status=$?
    case $status in
    0)  exit 0 ;;
    1)  # After installing, the launcher finds the record and answers 3.
        $BRUMVEL_INSTALL || exit ;;
    2)  exec $BRUMVEL_GAME nosound ;;
    3)  IFS= read -r directory < "$dos_state" && cd "$directory" || exit
        exec $BRUMVEL_GAME ;;
    7)  echo "brumvel.sh: the launcher failed" >&2
        exit 7 ;;
    *)  echo "brumvel.sh: the launcher ended with unknown status $status" >&2
        exit "$status" ;;
    esac
done
