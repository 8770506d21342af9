// Lists what the browser's own engine finds in UTF-8 files, as JSON, one
// line per file named.
//   node scan_listing.js FILE...
//     an array with one entry per match of the tag pattern, left to right:
//     [whole, tag, attribute, value, value passes the URL rule, listed]
//   node scan_listing.js --url-rule FILE...
//     each FILE holds a JSON array of texts; prints whether the URL rule
//     passes each of them.
'use strict';
const fs = require('fs');

const tagPattern = /<(link|img|script).*?(href|src|imagesrcset)="(.*?)".*?>/g;
const urlRule = /https?:\/\/(www\.)?[-a-zA-Z0-9@:%._\+~#=]{1,256}\.[a-zA-Z0-9()]{1,6}\b([-a-zA-Z0-9()@:%_\+.~#?&//=]*)/;

const urlRuleMode = process.argv[2] === '--url-rule';

function listing(text) {
    if (urlRuleMode) return JSON.parse(text).map((entry) => urlRule.test(entry));
    return Array.from(text.matchAll(tagPattern), (m) => {
        const value = m[3] ?? null;
        const absolute = value === null ? null : urlRule.test(value);
        return [m[0], m[1], m[2], value, absolute, value !== null && !absolute && value.includes('.')];
    });
}

for (const file of process.argv.slice(urlRuleMode ? 3 : 2))
    process.stdout.write(JSON.stringify(listing(fs.readFileSync(file, 'utf8'))) + '\n');
