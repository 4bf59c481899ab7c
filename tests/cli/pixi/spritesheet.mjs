// zarvel-cli render's sprite-sheet JSON loaded by pixi.js's own Spritesheet parser, as a
// game loads it: every frame a texture of its rectangle, every animation its textures in
// row order, the sheet found beside the JSON by meta.image; and an atlas of two items,
// trimmed and packed into two pages that name each other, as pixi.js loads multi-page sheets.
// Usage: node spritesheet.mjs ZARVEL_CLI ITEMFOLDER (an item of 4 sit_ and 8 walk_ frames)
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { cpSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

// pixi.js looks at the browser's navigator while its modules load; Node 20 has none.
globalThis.navigator ??= { userAgent: 'node' };
let pixi;
try {
    pixi = await import('pixi.js');
} catch (error) {
    console.error(`pixi.js cannot be loaded (${error.message}): run "bash scripts/setup.sh test"`);
    process.exit(1);
}
const { Spritesheet, Texture, TextureSource } = pixi;

const [cli, item] = process.argv.slice(2);
const work = mkdtempSync(join(tmpdir(), 'zarvel-pixi-'));

// The width and height in a PNG file's header.
function pngSize(path) {
    const bytes = readFileSync(path);
    assert.equal(bytes.toString('latin1', 12, 16), 'IHDR', `${path} is no PNG`);
    return { w: bytes.readUInt32BE(16), h: bytes.readUInt32BE(20) };
}

// Renders with the extra options, the sheet in a folder beside the JSON's, and parses the JSON.
async function load(name, options) {
    const json = join(work, name, 'sheet.json');
    mkdirSync(dirname(json));
    mkdirSync(join(work, 'img'), { recursive: true });
    execFileSync(cli, ['render', item, '--variant', 'both', '--columns', '5', '--sheet', join(work, 'img', `${name}.png`),
        '--json', json, ...options], { stdio: 'inherit' });
    const data = JSON.parse(readFileSync(json, 'utf8'));
    // meta.image is a URL relative to the JSON's, as a loader resolves it.
    const size = pngSize(fileURLToPath(new URL(data.meta.image, pathToFileURL(json))));
    assert.deepEqual(size, data.meta.size, 'meta.size is the size of the PNG that meta.image names');
    const texture = new Texture({ source: new TextureSource({ width: size.w, height: size.h }) });
    const sheet = new Spritesheet(texture, data);
    const textures = await sheet.parse();
    return { data, sheet, textures, size };
}

// Every frame a texture of its rectangle inside the sheet, every animation its textures.
function checkSheet({ data, sheet, textures, size }, keys, animations) {
    assert.deepEqual(Object.keys(textures), keys);
    for (const key of keys) {
        const rect = data.frames[key].frame;
        const frame = textures[key].frame;
        assert.deepEqual([frame.x, frame.y, frame.width, frame.height], [rect.x, rect.y, rect.w, rect.h], key);
        assert.ok(rect.x + rect.w <= size.w && rect.y + rect.h <= size.h, `${key} lies inside the sheet`);
    }
    assert.deepEqual(Object.keys(sheet.animations).sort(), Object.keys(animations).sort());
    for (const [name, frames] of Object.entries(animations))
        assert.deepEqual(sheet.animations[name], frames.map((key) => textures[key]), name);
    // Tags of importers that play frames from..to name the same frames.
    for (const tag of data.meta.frameTags)
        assert.deepEqual(keys.slice(tag.from, tag.to + 1), animations[tag.name], tag.name);
}

const range = (prefix, from, to) => Array.from({ length: to - from + 1 }, (_, k) => `${prefix}${from + k}`);
try {
    const named = await load('named', []);
    const keys = ['f/', 'm/'].flatMap((v) => [...range(`${v}sit_`, 1, 4), ...range(`${v}walk_`, 1, 8)]);
    const animations = {
        'f/sit': range('f/sit_', 1, 4), 'f/walk': range('f/walk_', 1, 8),
        'm/sit': range('m/sit_', 1, 4), 'm/walk': range('m/walk_', 1, 8),
    };
    checkSheet(named, keys, animations);
    // A sheet whose name a URL would misread unless encoded.
    checkSheet(await load('odd #1 100%?', []), keys, animations);
    assert.deepEqual(named.size, { w: 5 * 161, h: 2 * 3 * 121 }); // rows of 5, each variant on rows of its own
    assert.deepEqual([named.textures['m/sit_1'].frame.x, named.textures['m/sit_1'].frame.y], [0, 3 * 121]);

    const indexed = await load('indexed', ['--frame-names', 'index']);
    checkSheet(indexed, range('', 0, 23), {
        'f/sit': range('', 0, 3), 'f/walk': range('', 4, 11), 'm/sit': range('', 12, 15), 'm/walk': range('', 16, 23),
    });
    for (let k = 0; k < 24; ++k)
        assert.deepEqual(indexed.data.frames[String(k)].frame, named.data.frames[keys[k]].frame, `frame ${k}`);
    console.log('pixi.js Spritesheet: 24 frames and 4 animations, named and by index, the sheet found by its URL');

    // Two items (copies of the sample: hat and coat) in one trimmed atlas of two pages.
    for (const name of ['hat', 'coat'])
        cpSync(item, join(work, 'items', name), { recursive: true });
    const atlas = join(work, 'atlas');
    mkdirSync(atlas);
    execFileSync(cli, ['render', join(work, 'items', 'hat'), join(work, 'items', 'coat'), '--variant', 'both',
        '--background', 'transparent', '--trim', '--padding', '2', '--extrude', '1', '--max-size', '256',
        '--sheet', join(atlas, 'wardrobe.png'), '--json', join(atlas, 'wardrobe.json')], { stdio: 'inherit' });
    assert.ok(existsSync(join(atlas, 'wardrobe.json')) && existsSync(join(atlas, 'wardrobe-1.json'))
        && !existsSync(join(atlas, 'wardrobe-0.json')) && !existsSync(join(atlas, 'wardrobe-2.json')),
        'two pages, the first under the name given');
    const pageName = (page) => (page === 0 ? 'wardrobe.json' : `wardrobe-${page}.json`);
    const seen = new Set();
    const lengths = {};
    for (const page of [0, 1]) {
        const data = JSON.parse(readFileSync(join(atlas, pageName(page)), 'utf8'));
        assert.deepEqual(data.meta.related_multi_packs, [pageName(1 - page)]);
        const size = pngSize(fileURLToPath(new URL(data.meta.image, pathToFileURL(join(atlas, pageName(page))))));
        assert.deepEqual(size, data.meta.size);
        const texture = new Texture({ source: new TextureSource({ width: size.w, height: size.h }) });
        const sheet = new Spritesheet(texture, data);
        const textures = await sheet.parse();
        for (const [key, entry] of Object.entries(data.frames)) {
            assert.match(key, /^(hat|coat)\/[fm]\/(sit|walk)_\d$/);
            assert.ok(!seen.has(key), `${key} on one page only`);
            seen.add(key);
            const t = textures[key];
            const { frame, spriteSourceSize: source } = entry;
            assert.deepEqual([t.frame.x, t.frame.y, t.frame.width, t.frame.height], [frame.x, frame.y, frame.w, frame.h], key);
            // Drawn at the untrimmed frame's place: the trim inside the 161 x 121 original.
            assert.deepEqual([t.trim.x, t.trim.y, t.trim.width, t.trim.height], [source.x, source.y, frame.w, frame.h], key);
            assert.deepEqual([t.orig.width, t.orig.height], [161, 121], key);
            assert.ok(frame.w < 161 && frame.h < 121 && source.x + frame.w <= 161 && source.y + frame.h <= 121, key);
        }
        for (const [name, frames] of Object.entries(sheet.animations)) {
            assert.ok(!(name in lengths), `${name} on one page only`);
            lengths[name] = frames.length;
            assert.deepEqual(frames, data.animations[name].map((key) => textures[key]), name);
            assert.ok(frames.every((t) => t !== undefined), `${name}: every frame on its page`);
        }
    }
    assert.equal(seen.size, 48);
    assert.deepEqual(lengths, {
        'coat/f/sit': 4, 'coat/f/walk': 8, 'coat/m/sit': 4, 'coat/m/walk': 8,
        'hat/f/sit': 4, 'hat/f/walk': 8, 'hat/m/sit': 4, 'hat/m/walk': 8,
    });
    console.log('pixi.js Spritesheet: two items, 48 trimmed frames and 8 animations on two linked pages');

    // The puppy alone on pages of at most 120 pixels: its walks lie on several pages, and
    // every page that holds a frame of one names the whole animation, the keys of the other
    // pages' frames resolved through the linked sheets (as Assets.load links them).
    const small = join(work, 'small');
    mkdirSync(small);
    execFileSync(cli, ['render', item, '--variant', 'both', '--layer', 'puppy', '--trim', '--max-size', '120',
        '--sheet', join(small, 'puppy.png'), '--json', join(small, 'puppy.json')], { stdio: 'inherit' });
    const sheets = [];
    for (let page = 0; existsSync(join(small, page === 0 ? 'puppy.json' : `puppy-${page}.json`)); ++page) {
        const data = JSON.parse(readFileSync(join(small, page === 0 ? 'puppy.json' : `puppy-${page}.json`), 'utf8'));
        const texture = new Texture({ source: new TextureSource({ width: data.meta.size.w, height: data.meta.size.h }) });
        const sheet = new Spritesheet(texture, data);
        await sheet.parse();
        sheets.push(sheet);
    }
    assert.ok(sheets.length >= 4, `${sheets.length} pages`);
    for (const sheet of sheets)
        sheet.linkedSheets = sheets.filter((other) => other !== sheet);
    const played = {};
    for (const sheet of sheets) {
        for (const [name, keys] of Object.entries(sheet.data.animations)) {
            const textures = keys.map((key) => [sheet, ...sheet.linkedSheets].map((s) => s.textures[key]).find(Boolean));
            assert.ok(textures.every((t) => t !== undefined), `${name}: every frame found on a linked page`);
            assert.deepEqual(keys.map((key) => key.slice(key.lastIndexOf('_') + 1)).map(Number),
                Array.from({ length: keys.length }, (_, k) => k + 1), `${name}: its frames in order`);
            played[name] = textures.length;
        }
    }
    assert.deepEqual(played, { 'f/sit': 4, 'f/walk': 8, 'm/sit': 4, 'm/walk': 8 });
    console.log(`pixi.js Spritesheet: ${sheets.length} pages of the puppy, every animation with all its frames`);
} finally {
    rmSync(work, { recursive: true, force: true });
}
