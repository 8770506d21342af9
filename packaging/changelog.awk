# Reads CHANGELOG.md, whose releases are "## VERSION (YYYY-MM-DD)" headings,
# newest first, each followed by items "- text" continued on lines indented
# by two spaces, and writes it in another form:
#
#   awk -f changelog.awk -v format=newest CHANGELOG.md
#       the newest release's version and date: "0.2.0 2026-12-18"
#   awk -f changelog.awk -v format=debian -v maintainer="NAME <MAIL>" CHANGELOG.md
#       the Debian changelog
#   awk -f changelog.awk -v format=appstream CHANGELOG.md
#       the <release> elements of the AppStream metainfo
#
# -v newest_date=YYYY-MM-DD and -v newest_time=HH:MM:SS date the newest
# release otherwise (from SOURCE_DATE_EPOCH); every other release keeps its
# own date, at midnight UTC, one minute later for each older release of the
# same day, so that each entry is newer than the one it follows.

function fail(message) {
    printf "%s:%d: %s\n", FILENAME, FNR, message > "/dev/stderr"
    failed = 1
    exit 1
}

# "Fri, 18 Dec 2026 00:00:00 +0000", the Debian changelog's form of a date.
function rfc2822(date, time,    y, m, d, k, weekday) {
    y = substr(date, 1, 4) + 0; m = substr(date, 6, 2) + 0; d = substr(date, 9, 2) + 0
    # Sakamoto's method: 0 is Sunday.
    k = (m < 3) ? y - 1 : y
    weekday = (k + int(k / 4) - int(k / 100) + int(k / 400) + substr("032503514624", m, 1) + d) % 7
    return sprintf("%s, %02d %s %d %s +0000", substr("SunMonTueWedThuFriSat", weekday * 3 + 1, 3), d,
                   substr("JanFebMarAprMayJunJulAugSepOctNovDec", (m - 1) * 3 + 1, 3), y, time)
}

function xml(text) {
    gsub(/&/, "\\&amp;", text); gsub(/</, "\\&lt;", text); gsub(/>/, "\\&gt;", text)
    gsub(/`/, "", text)
    return text
}

# The items of the release being read are in item[1..items].
function end_release(    i) {
    if (!releases) return
    if (!items) fail("release " version " lists no change")
    if (format == "debian") {
        if (releases > 1) print ""
        printf "pellmire (%s) unstable; urgency=medium\n\n", version
        for (i = 1; i <= items; i++) printf "%s\n", item[i]
        printf "\n -- %s  %s\n", maintainer, rfc2822(date, time)
    } else if (format == "appstream") {
        printf "    <release version=\"%s\" date=\"%s\">\n      <description>\n        <ul>\n", version, date
        for (i = 1; i <= items; i++) printf "          <li>%s</li>\n", xml(flat[i])
        printf "        </ul>\n      </description>\n    </release>\n"
    } else if (format == "newest" && releases == 1) {
        printf "%s %s\n", version, date
    }
    items = 0
}

BEGIN {
    if (format !~ /^(newest|debian|appstream)$/) { print "format: newest, debian or appstream" > "/dev/stderr"; exit 2 }
    if (format == "debian" && maintainer !~ /^[^<]+ <[^@ ]+@[^@ ]+>$/) {
        print "maintainer: \"NAME <MAIL>\"" > "/dev/stderr"; exit 2
    }
    # The dates of all the releases, newest first, read ahead: how many older
    # releases share each one's day.
    while ((getline line < ARGV[1]) > 0) {
        if (line ~ /^## /) { dates++; day[dates] = substr(line, index(line, "(") + 1, 10) }
    }
    close(ARGV[1])
    for (r = 1; r <= dates; r++) {
        same_day_after[r] = 0
        for (o = r + 1; o <= dates; o++) if (day[o] == day[r]) same_day_after[r]++
    }
}

/^## / {
    end_release()
    if (!match($0, /^## [0-9]+\.[0-9]+\.[0-9]+ \([0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]\)$/))
        fail("a release heading is \"## VERSION (YYYY-MM-DD)\"")
    releases++
    version = $2
    date = substr($3, 2, 10)
    time = sprintf("%02d:%02d:00", int(same_day_after[releases] / 60), same_day_after[releases] % 60)
    if (releases > 1 && date > previous_date) fail("releases are listed newest first")
    previous_date = date
    if (releases == 1 && newest_date != "") { date = newest_date; time = newest_time != "" ? newest_time : time }
    next
}

!releases { next }

/^- / {
    items++
    item[items] = "  * " substr($0, 3)
    flat[items] = substr($0, 3)
    next
}

/^  [^ ]/ {
    if (!items) fail("a continuation line before any item")
    item[items] = item[items] "\n    " substr($0, 3)
    flat[items] = flat[items] " " substr($0, 3)
    next
}

/^$/ { next }

{ fail("a line that is neither a heading, an item nor its continuation") }

END {
    if (failed) exit 1
    if (!releases) { fail("no release") }
    end_release()
}
