// What the page says, in each of its languages, as the page's tests
// expect it word for word.

// The page in the browser's language: Dutch where the browser prefers it
// to English, English otherwise; numbers as that language writes them.
export const SPOKEN = {
  en: {
    preferred: ["en-GB", "nl"],
    scheme: "light",
    title: "The game's high scores – gremsel",
    heading: "The game's high scores",
    intro:
      "Choose the game's score file, MORVAX.TOP, to see its high scores (or drop it, or " +
      "the game's folder, on this page). The file stays in your browser: it is never uploaded.",
    button: "Choose the score file",
    picked: "Chosen file: ",
    found: "Found in the folder: ",
    fold: "Show what it holds anyway",
    key: [
      "Key",
      "best score",
      "average score (gemiddeld)",
      "points (punten)",
      "of, followed by the player's name",
    ],
    // What the page says of each outcome of tests/fixture/outcomes.txt; of
    // a listing, the unseen sentence of the sample's.
    outcomes: {
      scores: "7 scores listed.",
      empty:
        "The score file has no scores yet. Play the game to set a score, then choose the " +
        "file again.",
      damaged:
        "This score file is incomplete or damaged. The game does not write a file like " +
        "this. If you have an earlier copy of it, choose that one.",
      not_score_file:
        "This is not the game's score file. Choose the file MORVAX.TOP in the " + "game's folder.",
      not_allowed:
        "The browser was not allowed to read this file. Copy it to a folder you can " +
        "open, such as Documents, and choose the copy.",
      gone:
        "This file is no longer there. It was moved or deleted after you chose it. Choose " +
        "it again where it is now.",
      not_read:
        "The browser could not read this file. It was moved or deleted after you chose " +
        "it, or the browser may not read it. Choose it again where it is now, or copy it to a " +
        "folder you can open, such as Documents, and choose the copy.",
      unreadable: "The file could not be read. Choose it again.",
      folder: "This is a folder, not a file. Choose the file MORVAX.TOP inside it.",
      no_score_file_in_folder:
        "This folder holds no file MORVAX.TOP. Drop the game's folder, " +
        "or choose the file MORVAX.TOP itself.",
      no_score_file_in_drop:
        "What you dropped holds no file MORVAX.TOP. Drop the game's " +
        "folder, or choose the file MORVAX.TOP itself.",
      folders_not_read:
        "No file MORVAX.TOP was found in the folders the browser could read. " +
        "Some folders could not be read. Drop the game's folder itself, or choose the file " +
        "MORVAX.TOP.",
      searching: "Searching for MORVAX.TOP… In a large folder this can take a while.",
      cannot_run:
        "This browser cannot show the high scores. Open this page in a current " +
        "Chrome, Edge, Firefox or Safari.",
    },
    one_score: "1 score listed.",
    others: "The folder holds 2 other files of that name too.",
    found_dropped: "Found in what you dropped: ",
    others_dropped: "What you dropped holds 1 other file of that name too.",
  },
  nl: {
    preferred: ["nl-BE", "en-US"],
    scheme: "dark",
    title: "De topscores van het spel – gremsel",
    heading: "De topscores van het spel",
    intro:
      "Kies het scorebestand van het spel, MORVAX.TOP, om de topscores te zien (of sleep " +
      "het, of de map van het spel, naar deze pagina). Het bestand blijft in je browser: het " +
      "wordt nooit geüpload.",
    button: "Kies het scorebestand",
    picked: "Gekozen bestand: ",
    found: "Gevonden in de map: ",
    fold: "Toch tonen wat erin staat",
    key: [
      "Legenda",
      "beste score",
      "gemiddelde score",
      "punten",
      "gevolgd door de naam van de speler",
    ],
    outcomes: {
      scores: "7 scores getoond.",
      empty:
        "Het scorebestand bevat nog geen scores. Speel het spel om een score te halen en " +
        "kies het bestand daarna opnieuw.",
      damaged:
        "Dit scorebestand is onvolledig of beschadigd. Zo'n bestand schrijft het spel " +
        "niet. Heb je er een eerdere kopie van, kies die dan.",
      not_score_file:
        "Dit is niet het scorebestand van het spel. Kies MORVAX.TOP in de map " +
        "waarin het spel staat.",
      not_allowed:
        "De browser mocht dit bestand niet lezen. Kopieer het naar een map die je " +
        "kunt openen, zoals Documenten, en kies de kopie.",
      gone:
        "Dit bestand is er niet meer. Het is verplaatst of verwijderd nadat je het koos. " +
        "Kies het opnieuw op de plek waar het nu staat.",
      not_read:
        "De browser kon dit bestand niet lezen. Het is verplaatst of verwijderd nadat " +
        "je het koos, of de browser mag het niet lezen. Kies het opnieuw op de plek waar het nu " +
        "staat, of kopieer het naar een map die je kunt openen, zoals Documenten, en kies de " +
        "kopie.",
      unreadable: "Het bestand kon niet worden gelezen. Kies het opnieuw.",
      folder: "Dit is een map, geen bestand. Kies daarin het bestand MORVAX.TOP.",
      no_score_file_in_folder:
        "In deze map staat geen bestand MORVAX.TOP. Sleep de map van " +
        "het spel hierheen, of kies het bestand MORVAX.TOP zelf.",
      no_score_file_in_drop:
        "Wat je hierheen sleepte bevat geen bestand MORVAX.TOP. Sleep de " +
        "map van het spel hierheen, of kies het bestand MORVAX.TOP zelf.",
      folders_not_read:
        "In de mappen die de browser kon lezen staat geen bestand MORVAX.TOP. " +
        "Sommige mappen konden niet worden gelezen. Sleep de map van het spel zelf hierheen, " +
        "of kies het bestand MORVAX.TOP.",
      searching: "Bezig met zoeken naar MORVAX.TOP… In een grote map kan dat even duren.",
      cannot_run:
        "Deze browser kan de topscores niet tonen. Open deze pagina in een recente " +
        "Chrome, Edge, Firefox of Safari.",
    },
    one_score: "1 score getoond.",
    others: "De map bevat nog 2 andere bestanden met die naam.",
    found_dropped: "Gevonden in wat je hierheen sleepte: ",
    others_dropped: "Wat je hierheen sleepte bevat nog 1 ander bestand met die naam.",
  },
};
// Where an engine tells a page less than the table's outcome needs, by the
// state of the file: Firefox aborts the read of a removed file and of a
// locked one alike.
export const ENGINE_OUTCOMES = { firefox: { removed: "not_read", locked: "not_read" } };
