// What several pages share: the rights and user types, the channel list.

import { getJson } from './api.js';

// Rights as the login and the user list name them (after "local" or
// "remote"), in the recorder's order.
export const RIGHTS = [
    ['LiveView', 'Live view'], ['Playback', 'Playback'], ['Retrieve', 'Log search'],
    ['SmartAnalysis', 'Smart analytics'], ['Event', 'Events'], ['Camera', 'Cameras'],
    ['Storage', 'Storage'], ['Settings', 'Settings'], ['Status', 'Status'], ['Shutdown', 'Restart and upgrade'],
];
export const TYPES = { 0: 'administrator', 1: 'operator', 2: 'user', 3: 'local user' };

// The recorder's channels with their on-screen names.
export async function channels() {
    const ans = await getJson('2012');
    return Array.isArray(ans.IPC) ? ans.IPC.filter((c) => Number.isInteger(c.id)) : [];
}

// A channel string ("0"/"1" per channel) from a list of channel ids.
export function channelString(ids, count) {
    const s = new Array(count).fill('0');
    for (const id of ids) if (id >= 0 && id < count) s[id] = '1';
    return s.join('');
}
