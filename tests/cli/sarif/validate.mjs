// zarvel-cli check --format sarif validated against the SARIF 2.1.0 schema (the one that
// @microsoft/jest-sarif ships), with a JSON-schema validator for draft-04 schemas; and the
// log's content as code-scanning reads it: every result's rule among the driver's rules,
// every location a relative URI of an item's own file.
// Usage: node validate.mjs ZARVEL_CLI ITEMFOLDER (the sample coat)
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { cpSync, mkdtempSync, readFileSync, rmSync, unlinkSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';

const require = createRequire(import.meta.url);
let Ajv, addFormats, schema;
try {
    Ajv = require('ajv-draft-04');
    addFormats = require('ajv-formats');
    schema = JSON.parse(readFileSync(join(dirname(require.resolve('@microsoft/jest-sarif/package.json')),
        'lib', 'schemas', 'sarif-2.1.0-rtm.5.json'), 'utf8'));
} catch (error) {
    console.error(`the schema validator cannot be loaded (${error.message}): run "bash scripts/setup.sh test"`);
    process.exit(1);
}

const [cli, item] = process.argv.slice(2);
const work = mkdtempSync(join(tmpdir(), 'zarvel-sarif-'));
try {
    // A pack of two coats: one sound, one with a frame gone, a frame the figure lacks, a
    // temporary file left over and a name that a URI must encode.
    writeFileSync(join(work, 'zarvel-pack.toml'), `figure = "${join(dirname(dirname(item)), '')}"\n`);
    cpSync(item, join(work, 'coats', 'sound'), { recursive: true });
    const faulty = join(work, 'coats', 'faulty 100%');
    cpSync(item, faulty, { recursive: true });
    unlinkSync(join(faulty, 'walk_5.bmp'));
    cpSync(join(faulty, 'walk_1.bmp'), join(faulty, 'walk_9.bmp'));
    writeFileSync(join(faulty, 'liste.txt'), readFileSync(join(faulty, 'liste.txt'), 'latin1') + 'walk:9\r\nCenterX: 40\r\nCenterY: 30\r\n', 'latin1');
    writeFileSync(join(faulty, '.walk_2.bmp.tmp77-1'), 'BM');

    let out;
    try {
        out = execFileSync(cli, ['check', '.', '--format', 'sarif'], { cwd: work, encoding: 'utf8' });
        assert.fail('check passed a pack with errors');
    } catch (error) {
        assert.equal(error.status, 1, String(error));
        out = error.stdout;
    }
    const log = JSON.parse(out);

    // The schema's language pattern is no valid Unicode regular expression; read it as plain.
    const ajv = new Ajv({ allErrors: true, strict: false, unicodeRegExp: false });
    addFormats(ajv);
    const validate = ajv.compile(schema);
    assert.ok(validate(log), JSON.stringify(validate.errors, null, 2));

    const run = log.runs[0];
    const rules = run.tool.driver.rules.map(rule => rule.id);
    for (const id of ['missing-frame', 'extra-frame', 'leftover', 'pure-black', 'value-refused', 'off-preview'])
        assert.ok(rules.includes(id), id);
    for (const rule of run.tool.driver.rules)
        assert.ok(rule.shortDescription.text.length > 0, rule.id);
    const found = run.results.map(r => [r.ruleId, r.level, r.locations[0].physicalLocation.artifactLocation.uri,
        r.locations[0].physicalLocation.region?.startLine ?? 0]);
    assert.deepEqual(found.map(f => f.slice(0, 3)), [
        ['leftover', 'warning', 'coats/faulty%20100%25/.walk_2.bmp.tmp77-1'],
        ['extra-frame', 'error', 'coats/faulty%20100%25/walk_9.bmp'],
        ['missing-frame', 'error', 'coats/faulty%20100%25/liste.txt'],
    ]);
    assert.equal(found[2][3], 13); // the block of walk_5
    for (const r of run.results)
        assert.equal(run.tool.driver.rules[r.ruleIndex].id, r.ruleId);
    // The bitmap's finding points at the frame's block in the list as well.
    assert.equal(run.results[1].relatedLocations[0].physicalLocation.artifactLocation.uri, 'coats/faulty%20100%25/liste.txt');
    console.log(`SARIF log valid: ${run.results.length} results, ${rules.length} rules`);
} finally {
    rmSync(work, { recursive: true, force: true });
}
